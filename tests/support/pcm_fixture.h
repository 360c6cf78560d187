// Small PCM buffers made in memory, and a soft sound view over them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound.h"
#include "support/wave_files.h"

struct PcmBuffer {
    platform::WaveFormat format;
    std::vector<uint8_t> bytes;
    int frames = 0;

    platform::SoftSoundView view() const {
        platform::SoftSoundView v;
        v.format = format;
        v.frames = frames;
        v.data = bytes.data();
        v.bytes = bytes.size();
        return v;
    }
};

inline platform::WaveFormat pcmFormat(int channels, int bits, int rate = 44100) {
    return testsupport::pcmFormat(bits, channels, rate);
}

// sampleAt(frame, channel) gives the stored integer sample (int16 for 16
// bits, 0..255 for 8 bits).
template <class SampleAt>
PcmBuffer makePcm(int channels, int bits, int frames, SampleAt sampleAt) {
    PcmBuffer pcm;
    pcm.format = pcmFormat(channels, bits);
    pcm.frames = frames;
    pcm.bytes.resize(static_cast<std::size_t>(frames) * pcm.format.blockAlign);
    std::size_t at = 0;
    for (int m = 0; m < frames; ++m) {
        for (int c = 0; c < channels; ++c) {
            const int s = sampleAt(m, c);
            if (bits == 16) {
                pcm.bytes[at++] = static_cast<uint8_t>(s & 0xff);
                pcm.bytes[at++] = static_cast<uint8_t>((s >> 8) & 0xff);
            } else {
                pcm.bytes[at++] = static_cast<uint8_t>(s);
            }
        }
    }
    return pcm;
}

// Deterministic noise, the same on every run.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int int16() { return static_cast<int>(next() % 65536) - 32768; }
    int uint8() { return static_cast<int>(next() % 256); }

private:
    uint32_t state;
};

// A tone that falls exactly on bin k0 of an n-point window, peak `amplitude`
// in the scaled sample values (1.0 = full scale of 16 bits).
inline int toneSample(int m, int k0, int n, double amplitude) {
    const double pi = 3.14159265358979323846;
    return static_cast<int>(std::lround(amplitude * 32767.0 * std::cos(2.0 * pi * k0 * m / n)));
}
