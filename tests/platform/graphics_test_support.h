// Small helpers for the drawing and window tests: PNG fixtures written into a
// temporary folder, a kit started headless, and pixels of the back buffer.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/kit.h"

namespace coretest {

// 0xAARRGGBB as the back buffer reads.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
constexpr uint32_t kBlack = argb(255, 0, 0, 0);
constexpr uint32_t kRed = argb(255, 255, 0, 0);
constexpr uint32_t kGreen = argb(255, 0, 255, 0);
constexpr uint32_t kBlue = argb(255, 0, 0, 255);
constexpr uint32_t kWhite = argb(255, 255, 255, 255);

// A picture held as 0xAARRGGBB pixels while a test builds it.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    TestPicture(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void fillRect(int x, int y, int w, int h, uint32_t colour) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) at(i, j) = colour;
    }
};

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("core_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes the picture as PNG, with an alpha channel or as plain RGB.
inline bool writePng(const std::string& path, const TestPicture& picture, bool withAlpha = true) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int channels = withAlpha ? 4 : 3;
    std::vector<uint8_t> bytes;
    for (uint32_t p : picture.pixels) {
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
        if (withAlpha) bytes.push_back(static_cast<uint8_t>(p >> 24));
    }
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), picture.width * channels, nullptr);
    png_image_free(&image);
    return ok;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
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
