// Shared set-up of the HUD tests: one kit started headless for the whole
// program, in the data folder so that the picture and font tables load, with
// message boxes kept off the screen; pictures of the tests' own written as
// PNG and loaded as graphs; pixels of the back buffer.
#pragma once

#include <cstdint>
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

// A fixture that clears the surface and the drawing state before each test.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override;
};

}  // namespace hudtest
