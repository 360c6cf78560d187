#include "music/sound_wave.h"

#include "music/music.h"
#include "music/fft_magnitudes.h"

SoundWave::SoundWave() {
    risePeakActive.fill(1);
    risePeakArm.fill(1);
}

bool SoundWave::update() {
    const Music& music = Music::getInstance();
    const int position = getSoundPlayFrame(music.soundHandle);
    // A song that cannot be read leaves the spectrum as it was (bad handle)
    // or all zero; either way nothing rises.
    getSoftSoundSpectrum(music.softSoundHandle, -1, position, spectrumSize, spectrum.data(), spectrumSize);
    updateRiseTables();
    return true;
}

void updateRiseTables() {
    for (int i = 0; i < spectrumSize; ++i) {
        // Equal values and NaN count as not rising.
        riseCount[i] = spectrum[i] > prevSpectrum[i] ? riseCount[i] + 1 : 0;
        prevSpectrum[i] = spectrum[i];
    }
    for (int i = 0; i < spectrumSize; ++i) {
        if (risePeakArm[i]) {
            risePeak[i] = 0;
            risePeakActive[i] = 1;
            risePeakArm[i] = 0;
        }
        if (risePeakActive[i]) {
            // The tracker takes the run in progress, earlier frames included,
            // and stops at the first frame the entry does not rise.
            if (risePeak[i] < riseCount[i]) {
                risePeak[i] = riseCount[i];
            } else {
                risePeakActive[i] = 0;
            }
        }
    }
}
