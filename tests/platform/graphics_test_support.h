// Small helpers for the drawing and window tests: PNG fixtures written into a
// temporary folder, a kit started headless, and pixels of the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/kit.h"
#include "support/media_files.h"
#include "support/pictures.h"

namespace coretest {

using testsupport::argb;
using testsupport::TempFolder;
using testsupport::TestPicture;
using testsupport::writePng;

constexpr uint32_t kBlack = argb(255, 0, 0, 0);
constexpr uint32_t kRed = argb(255, 255, 0, 0);
constexpr uint32_t kGreen = argb(255, 0, 255, 0);
constexpr uint32_t kBlue = argb(255, 0, 0, 255);
constexpr uint32_t kWhite = argb(255, 255, 255, 255);

inline void writeBytes(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(testsupport::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()))) << path;
}

// A kit started headless for each test and ended after it.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setWindowScale(1.0, -1);
        ASSERT_EQ(platform::kitStart(), 0);
        ASSERT_EQ(platform::setDrawTarget(platform::kBackBuffer), 0);
    }
    void TearDown() override { EXPECT_EQ(platform::kitEnd(), 0); }

    uint32_t pixel(int x, int y) {
        if (!platform::readBackBuffer(buffer_)) return 0;
        return buffer_[static_cast<std::size_t>(y) * platform::kSurfaceWidth + x];
    }

    int loadPicture(const TestPicture& picture, bool withAlpha = true) {
        std::string name = std::to_string(count_++);
        name += ".png";
        const std::string path = folder_.file(name);
        if (!writePng(path, picture, withAlpha)) return -1;
        return platform::loadGraph(path.c_str());
    }

    TempFolder folder_;
    std::vector<uint32_t> buffer_;
    int count_ = 0;
};

// Channel of an 0xAARRGGBB pixel: 16 red, 8 green, 0 blue.
inline int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

}  // namespace coretest
