// Shared pieces of the sound and movie tests: the sound system started
// without a device on an injected clock, temporary files, PCM, WAV and MP3
// makers, and a child process with little room to grow.
#pragma once

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/detail/modules.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace soundtest {

// The sound system on the kit's clock, which the test moves by hand.
class ClockAudio : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClockSource([this] { return clockMs; });
        platform::setAudioDeviceAllowed(false);
        ASSERT_FALSE(platform::detail::startAudio());
    }
    void TearDown() override {
        platform::detail::endAudio();
        platform::setAudioDeviceAllowed(true);
        platform::setClockSource({});
    }
    void advanceMs(int ms) { clockMs += ms; }

    int clockMs = 1000;
};

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/sound_test_XXXXXX";
        if (mkdtemp(name)) path_ = name;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xffff);
    put16(v, x >> 16);
}
inline void putTag(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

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

// A sine of `hz` encoded as a constant-rate MP3 at 64 kbit/s.
inline std::vector<uint8_t> encodeMp3(int rate, int channels, int frames, double hz) {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, 64);
    lame_set_quality(lame, 7);
    lame_init_params(lame);
    std::vector<int16_t> pcm(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            pcm[static_cast<std::size_t>(i) * channels + c] =
                static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / rate));
        }
    }
    std::vector<uint8_t> out(static_cast<std::size_t>(frames) * 2 + 20000);
    int n;
    if (channels == 1) {
        n = lame_encode_buffer(lame, pcm.data(), nullptr, frames, out.data(), static_cast<int>(out.size()));
    } else {
        n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), static_cast<int>(out.size()));
    }
    const int tail = lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(lame);
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

// Runs `body` in a child process whose address space may grow by only
// `headroom` bytes; its result is the child's exit code, or -1 when the child
// died of a signal (a crash).
inline int exitCodeWithin(long headroom, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + headroom);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_AS, &r);
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Zero crossings from below per second of the left channel of a stereo mix.
inline double risingCrossingsPerSecond(const std::vector<float>& stereo, int rate) {
    int crossings = 0;
    int first = -1, last = -1;
    const std::size_t frames = stereo.size() / 2;
    for (std::size_t i = 1; i < frames; ++i) {
        if (stereo[2 * (i - 1)] < 0.0f && stereo[2 * i] >= 0.0f) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

}  // namespace soundtest
