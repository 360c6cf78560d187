// Shared pieces of the sound and movie tests: the sound system started
// without a device on an injected clock, temporary files, PCM, WAV and MP3
// makers, and a child process with little room to grow.
#pragma once

#include <gtest/gtest.h>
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

#include "platform/detail/audio_pcm.h"
#include "platform/detail/modules.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "support/media_files.h"
#include "support/pictures.h"
#include "support/wave_files.h"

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
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string p = folder_.file(name);
        EXPECT_TRUE(testsupport::writeFile(p, bytes)) << p;
        return p;
    }
    std::string path() const { return folder_.path(); }

private:
    testsupport::TempFolder folder_;
};

using testsupport::makeWav;
using testsupport::pcmFormat;
using testsupport::put16;
using testsupport::put32;
using testsupport::putTag;
using testsupport::sinePcm;

// `frames` frames of 16-bit mono silence at `rate`.
inline platform::detail::PcmData silence(int rate, int frames) {
    platform::detail::PcmData pcm;
    pcm.format = pcmFormat(16, 1, rate);
    pcm.frames = frames;
    pcm.bytes.assign(static_cast<std::size_t>(frames) * 2, 0);
    return pcm;
}

// A sine of `hz` encoded as a constant-rate MP3 at 64 kbit/s.
inline std::vector<uint8_t> encodeMp3(int rate, int channels, int frames, double hz) {
    testsupport::Mp3Recipe recipe;
    recipe.rate = rate;
    recipe.channels = channels;
    return testsupport::encodeMp3(recipe, testsupport::sineSamples(rate, channels, frames, hz, 12000.0 / 32767.0));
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
