// WAV files the tests write byte by byte: plain PCM of a known tone, so that
// a test can also break any field of the header.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound.h"

namespace testsupport {

inline void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}
inline void putTag(std::vector<uint8_t>& v, const char* tag) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

// Interleaved integer PCM of a sine of `hz` at `amplitude` (0..1) on every
// channel.
inline std::vector<uint8_t> sinePcm(int bits, int channels, int rate, int frames, double hz, double amplitude) {
    std::vector<uint8_t> out;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < frames; ++i) {
        const double s = amplitude * std::sin(2.0 * pi * hz * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                out.push_back(static_cast<uint8_t>(std::lround(128.0 + 127.0 * s)));
            } else {
                put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767.0 * s))));
            }
        }
    }
    return out;
}

inline platform::WaveFormat pcmFormat(int bits, int channels, int rate) {
    platform::WaveFormat f;
    f.formatTag = 1;
    f.channels = static_cast<uint16_t>(channels);
    f.samplesPerSecond = static_cast<uint32_t>(rate);
    f.bitsPerSample = static_cast<uint16_t>(bits);
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.bytesPerSecond = f.samplesPerSecond * f.blockAlign;
    return f;
}

// A plain WAV file around `samples`.
inline std::vector<uint8_t> makeWav(const platform::WaveFormat& f, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> v;
    v.reserve(44 + samples.size() + 1);
    putTag(v, "RIFF");
    put32(v, static_cast<uint32_t>(4 + 8 + 16 + 8 + samples.size() + (samples.size() & 1)));
    putTag(v, "WAVE");
    putTag(v, "fmt ");
    put32(v, 16);
    put16(v, f.formatTag);
    put16(v, f.channels);
    put32(v, f.samplesPerSecond);
    put32(v, f.bytesPerSecond);
    put16(v, f.blockAlign);
    put16(v, f.bitsPerSample);
    putTag(v, "data");
    put32(v, static_cast<uint32_t>(samples.size()));
    v.insert(v.end(), samples.begin(), samples.end());
    if (samples.size() & 1) v.push_back(0);
    return v;
}

}  // namespace testsupport
