// Shared pieces of the sound and movie tests: the sound system started
// without a device on an injected clock, temporary files, and the PCM and
// WAV makers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
