/*
 * Defines the six analysis tables, each zero-initialised at program start, and resetRiseTables,
 * which fills every one of them back to zero.
 */
#include "music/rise_tables.h"

std::array<float, spectrumSize> spectrum{};
std::array<float, spectrumSize> prevSpectrum{};
std::array<int32_t, spectrumSize> riseCount{};
std::array<int32_t, spectrumSize> risePeak{};
// Zero here leaves every tracker idle until a SoundWave constructor sets these flags to 1.
std::array<uint8_t, spectrumSize> risePeakActive{};
std::array<uint8_t, spectrumSize> risePeakArm{};

void resetRiseTables() {
    spectrum.fill(0.0f);
    prevSpectrum.fill(0.0f);
    riseCount.fill(0);
    risePeak.fill(0);
    risePeakActive.fill(0);
    risePeakArm.fill(0);
}
