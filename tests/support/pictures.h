// Pictures the tests build pixel by pixel and write as PNG files, and a
// temporary folder to hold them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// 0xAARRGGBB, as the back buffer reads.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// A picture held as 0xAARRGGBB pixels, row by row, while a test builds it.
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

// Writes 0xAARRGGBB pixels as a PNG with an alpha channel, or as plain RGB;
// makes the folders on the path. False when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              bool withAlpha = true);
inline bool writePng(const std::string& path, const TestPicture& picture, bool withAlpha = true) {
    return writePng(path, picture.width, picture.height, picture.pixels, withAlpha);
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
