// Which pixels count as opaque when a picture is scanned into hit runs: every
// pixel whose alpha is not 0, however faint, and no other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "app/image_element.h"
#include "app_test_support.h"
#include "platform/graphics.h"

namespace {

using HitRun = std::tuple<int, int, int, int>;

std::vector<HitRun> runsOf(const ImageElement& element) {
    std::vector<HitRun> runs;
    for (const auto& line : element.lines) runs.emplace_back(line->x1, line->y1, line->x2, line->y2);
    return runs;
}

// The runs of a picture as the rule states them: in each row, every stretch
// of two or more pixels with alpha not 0 among the first frame's columns.
std::vector<HitRun> runsByTheRule(const std::string& path, int frames) {
    std::vector<HitRun> runs;
    const int image = platform::loadSoftImage(path.c_str());
    if (image == -1) return runs;
    int w = 0, h = 0;
    platform::softImageSize(image, &w, &h);
    const int columns = w / frames;
    for (int y = 0; y < h; ++y) {
        int start = -1;
        for (int x = 0; x <= columns; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            const bool opaque = x < columns && platform::softImagePixel(image, x, y, &r, &g, &b, &a) == 0 && a != 0;
            if (opaque && start < 0) start = x;
            if (!opaque && start >= 0) {
                if (x - 1 > start) runs.emplace_back(start, y, x - 1, y);
                start = -1;
            }
        }
    }
    platform::deleteSoftImage(image);
    return runs;
}

TEST(HitLinesAlphaTest, FaintPixelsAreOpaqueAndOnlyClearOnesAreNot) {
    // Row 0: alphas 1 and 2 make a run; row 1: 128 then a clear but coloured
    // pixel, then 254 and 255; row 2: all clear whatever the colour.
    const uint32_t pixels[] = {
        0x01FF0000u, 0x02FF0000u, 0x00FFFFFFu, 0x00000000u, 0x00FFFFFFu, 0x00FFFFFFu,
        0x80336699u, 0x80336699u, 0x00FF00FFu, 0xFE000000u, 0xFF000000u, 0xFF000000u,
        0x00FFFFFFu, 0x00FF0000u, 0x00000000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu,
    };
    const std::string path = apptest::workDir() + "/fixtures/faint.png";
    apptest::writePng(path, 6, 3, std::vector<uint32_t>(std::begin(pixels), std::end(pixels)));
    ImageElement element;
    element.buildHitLines(path, 1);
    EXPECT_EQ(runsOf(element), (std::vector<HitRun>{{0, 0, 1, 0}, {0, 1, 1, 1}, {3, 1, 5, 1}}));
}

TEST(HitLinesAlphaTest, StandInSheetsWithSoftEdgesScanAsTheRuleSays) {
    const char* root = std::getenv("GAME_DATA_DIR");
    if (!root) GTEST_SKIP() << "no data folder";
    const std::string dir = std::string(root) + "/dat/image/bullet/";
    for (const char* sheet : {"00.small.png", "02.sparkSmall.png", "10.tama.png", "18.moon.png"}) {
        const std::string path = dir + sheet;
        const std::vector<HitRun> expected = runsByTheRule(path, 8);
        ASSERT_FALSE(expected.empty()) << sheet << " is missing; make the stand-in data";
        ImageElement element;
        element.buildHitLines(path, 8);
        EXPECT_EQ(runsOf(element), expected) << sheet;
    }
}

}  // namespace
