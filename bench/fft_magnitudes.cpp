// Time of the per-frame spectrum (window 16384, output 16384) and of the
// whole per-frame analysis, against a tuned single-precision complex
// transform of the same 16384 values, measured in the same run. Prints the
// ratio ours / tuned; the goal is at most 2.0.
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "music/music.h"
#include "music/sound_wave.h"
#include "music/fft_magnitudes.h"
#include "platform/kit.h"
#include "platform/sound.h"

namespace {

constexpr int kWindow = 16384;
constexpr int kFrames = 44100 * 4;

// Microseconds per call of each piece of work: the batches of the pieces
// take turns, so a busy machine disturbs all of them alike, and the fastest
// batch of each piece is kept as the least disturbed one.
std::vector<double> microsecondsPerCall(const std::vector<std::function<void()>>& work, int batches = 200,
                                        int perBatch = 20) {
    std::vector<double> best(work.size(), 1e30);
    for (const auto& piece : work) {
        for (int i = 0; i < perBatch; ++i) piece();
    }
    for (int b = 0; b < batches; ++b) {
        for (std::size_t w = 0; w < work.size(); ++w) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < perBatch; ++i) work[w]();
            const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
            best[w] = std::min(best[w], spent.count() / perBatch);
        }
    }
    return best;
}

}  // namespace

int main() {
    // Soft sounds live in the kit; start it without a window or a speaker.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const bool kitStarted = platform::kitStart() == 0;

    // A stereo 16-bit song of noise and tones.
    platform::WaveFormat format;
    format.channels = 2;
    format.samplesPerSecond = 44100;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.bytesPerSecond = 44100 * 4;
    std::vector<int16_t> samples(static_cast<std::size_t>(kFrames) * 2);
    uint32_t seed = 2024;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        samples[i] = static_cast<int16_t>(static_cast<int>((seed >> 16) % 20000) - 10000 + ((i / 2) % 100) * 100);
    }
    platform::SoftSoundView view;
    view.format = format;
    view.frames = kFrames;
    view.data = reinterpret_cast<const uint8_t*>(samples.data());
    view.bytes = samples.size() * sizeof(int16_t);

    const int position = 20000;
    const int handle = platform::makeSoftSound(format, samples.data(), view.bytes);
    std::vector<float> output(kWindow);
    std::function<void()> ours;
    if (handle != -1) {
        ours = [&] { getSoftSoundSpectrum(handle, -1, position, kWindow, output.data(), kWindow); };
    } else {
        std::printf("(soft sounds cannot be made here: timing the spectrum on the samples directly)\n");
        ours = [&] { getPcmSpectrum(view, -1, position, kWindow, output.data(), kWindow); };
    }

    // The whole analysis of one fighting frame, on the same song.
    Music& music = Music::getInstance();
    music.softSoundHandle = handle;
    music.soundHandle = handle == -1 ? -1 : platform::makeSoundFromSoftSound(handle, 3);
    SoundWave wave;
    std::function<void()> analysis;
    if (handle != -1) {
        analysis = [&] { wave.update(); };
    } else {
        analysis = [&] {
            getPcmSpectrum(view, -1, 0, kWindow, spectrum.data(), spectrumSize);
            updateRiseTables();
        };
    }

    // The tuned transform of the same 16384 values, complex in and out.
    fftwf_complex* in = fftwf_alloc_complex(kWindow);
    fftwf_complex* out = fftwf_alloc_complex(kWindow);
    fftwf_plan plan = fftwf_plan_dft_1d(kWindow, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (int m = 0; m < kWindow; ++m) {
        const int sum = samples[2 * (position + m) + 1] + samples[2 * (position + m)];
        in[m][0] = static_cast<float>(sum) * (1.0f / 65536.0f);
        in[m][1] = 0.0f;
    }
    auto tuned = [&] { fftwf_execute(plan); };

    const std::vector<double> times = microsecondsPerCall({tuned, ours, analysis});
    const double tunedTime = times[0];
    const double oursTime = times[1];
    const double analysisTime = times[2];

    std::printf("tuned complex transform, 16384 points : %8.2f us\n", tunedTime);
    std::printf("our spectrum, window 16384 -> 16384   : %8.2f us\n", oursTime);
    std::printf("whole analysis of one frame           : %8.2f us\n", analysisTime);
    std::printf("ratio ours / tuned                    : %8.2f (goal <= 2.0)\n", oursTime / tunedTime);
    std::printf("ratio whole analysis / tuned          : %8.2f\n", analysisTime / tunedTime);

    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    if (handle != -1) {
        platform::releaseHandle(music.soundHandle);
        platform::deleteSoftSound(handle);
    }
    if (kitStarted) platform::kitEnd();
    return 0;
}
