/*
 * Writes each test picture as its own numbered PNG in one temporary folder kept for the whole
 * program, loads it as a graph, reads the back buffer, and resets drawing state before each HUD
 * test.
 */
#include "hud_test_support.h"

#include <string>

#include "platform/kit.h"
#include "platform/text.h"

namespace hudtest {

namespace {

// The tables load the stand-in pictures and font from the data folder.
[[maybe_unused]] const ::testing::Environment* const environment = testsupport::kitEnvironment({});

}  // namespace

int loadPicture(const coretest::TestPicture& picture) {
    static testsupport::TempFolder pictures;
    static int count = 0;
    // The rising count gives every picture a new file, so earlier handles keep their files.
    const std::string path = pictures.file(std::to_string(count++) + ".png");
    if (!coretest::writePng(path, picture)) return -1;
    return platform::loadGraph(path.c_str());
}

std::vector<uint32_t> readSurface() {
    std::vector<uint32_t> pixels;
    // A failed read still gives a full-size surface of zeros, so at() stays in bounds.
    if (!platform::readBackBuffer(pixels)) pixels.assign(static_cast<std::size_t>(platform::kSurfaceWidth) * platform::kSurfaceHeight, 0);
    return pixels;
}

void HudTest::SetUp() {
    ASSERT_TRUE(testsupport::kitStarted());
    platform::setDrawArea(0, 0, platform::kSurfaceWidth, platform::kSurfaceHeight);
    platform::setBlendMode(platform::BlendNone, 0);
    platform::setDefaultFontSize(16);
    ASSERT_EQ(platform::clearScreen(), 0);
}

}  // namespace hudtest
