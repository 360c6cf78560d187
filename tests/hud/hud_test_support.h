// Shared set-up of the HUD tests: one kit started headless for the whole
// program, in the data folder so that the picture and font tables load, with
// message boxes kept off the screen; pictures of the tests' own written as
// PNG and loaded as graphs; pixels of the back buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/graphics_test_support.h"
#include "support/headless_kit.h"

namespace hudtest {

// Loads a picture written for the test; -1 on failure.
int loadPicture(const coretest::TestPicture& picture);
// The whole back buffer, 0xAARRGGBB row by row.
std::vector<uint32_t> readSurface();
inline uint32_t at(const std::vector<uint32_t>& surface, int x, int y) {
    return surface[static_cast<std::size_t>(y) * platform::kSurfaceWidth + x];
}

// The smallest rectangle holding the pixels added to it (empty: right < left).
struct Extent {
    int left = platform::kSurfaceWidth, top = platform::kSurfaceHeight, right = -1, bottom = -1;
    void add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    bool operator==(const Extent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Extent& e) {
    return out << "x " << e.left << ".." << e.right << ", y " << e.top << ".." << e.bottom;
}

// The pixels `match` accepts in rows top..bottom-1, across the whole width.
template <typename Match>
Extent extentOf(const std::vector<uint32_t>& s, int top, int bottom, Match match) {
    Extent e;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < platform::kSurfaceWidth; ++x)
            if (match(at(s, x, y))) e.add(x, y);
    return e;
}

// A fixture that clears the surface and the drawing state before each test.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace hudtest
