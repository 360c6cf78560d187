#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "app/image_element.h"
#include "app_test_support.h"
#include "platform/graphics.h"
#include "support/pictures.h"

namespace {

using HitRun = std::tuple<int, int, int, int>;

// Keeps the order in which buildHitLines produced the lines, so expected lists must be top row
// first and left to right within a row.
std::vector<HitRun> runsOf(const ImageElement& element) {
    std::vector<HitRun> runs;
    for (const auto& line : element.lines) runs.emplace_back(line->x1, line->y1, line->x2, line->y2);
    return runs;
}

// A picture from rows of characters: '#' opaque, anything else transparent.
std::string writeRows(const std::string& name, const std::vector<std::string>& rows) {
    // Width comes from the first row and every row is taken to be that long; an empty list gives a
    // 0 x 0 picture.
    const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    // One 32-bit word per pixel in row order: opaque pixels get alpha 0xFF in the top byte, all
    // others alpha 0.
    std::vector<uint32_t> pixels;
    for (const auto& row : rows)
        for (char c : row) pixels.push_back(c == '#' ? 0xFF336699u : 0x00FFFFFFu);
    const std::string path = apptest::workDir() + "/fixtures/" + name + ".png";
    // A failed write is recorded as a test failure, but the path is still returned, so the later
    // scan sees a missing file.
    EXPECT_TRUE(testsupport::writePng(path, width, static_cast<int>(rows.size()), pixels)) << path;
    return path;
}

// A fresh element for every scan, so no runs carry over between calls.
std::vector<HitRun> scan(const std::string& path, int frames) {
    ImageElement element;
    element.buildHitLines(path, frames);
    return runsOf(element);
}

}  // namespace

TEST(SizeTest, DiagonalAndRadiusInSinglePrecision) {
    const struct {
        int w, h;
        float diagonal, radius;
    } cases[] = {
        {16, 16, 22.627417f, 11.313708f},   {28, 30, 41.036568f, 20.518284f},
        {12, 240, 240.29982f, 120.14991f},  {300, 300, 424.26407f, 212.13203f},
        {320, 320, 452.54834f, 226.27417f},
    };
    for (const auto& c : cases) {
        const Size size(c.w, c.h);
        EXPECT_EQ(size.w, c.w);
        EXPECT_EQ(size.h, c.h);
        EXPECT_FLOAT_EQ(size.diagonal, c.diagonal) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(size.radius, c.radius) << c.w << "x" << c.h;
    }
}

// Row 0 gives 2–3 and 7–9 while the lone pixel at 5 is dropped; row 1 is one run over all 16
// columns; row 3's single pixels at both ends give nothing; row 4 gives 1–2 and 5–6.
TEST(HitLinesTest, RunsOfTwoOrMoreOpaquePixelsRowByRow) {
    const std::string path = writeRows("example", {
                                                      "..##.#.###......",
                                                      "################",
                                                      "................",
                                                      "#..............#",
                                                      ".##..##.........",
                                                  });
    EXPECT_EQ(scan(path, 1), (std::vector<HitRun>{{2, 0, 3, 0},
                                               {7, 0, 9, 0},
                                               {0, 1, 15, 1},
                                               {1, 4, 2, 4},
                                               {5, 4, 6, 4}}));
}

TEST(HitLinesTest, StripScansOnlyItsFirstFrame) {
    // 8 frames of 16 columns: a run reaching column 15 ends there although
    // column 16 (the next frame) is opaque; a lone opaque pixel in the last
    // column gives nothing.
    std::string row0(128, '.'), row1(128, '.');
    // The frame width is 128 / 8 = 16, so this stretch over columns 10–20 is cut to 10–15.
    for (int x = 10; x <= 20; ++x) row0[x] = '#';
    row1[13] = '#';
    row1[15] = '#';
    row1[16] = '#';
    row1[17] = '#';
    const std::string path = writeRows("strip", {row0, row1});
    // Row 1 gives nothing: 13 and 15 are lone pixels within the frame, and 16–17 lie in the second
    // frame.
    EXPECT_EQ(scan(path, 8), (std::vector<HitRun>{{10, 0, 15, 0}}));
}

TEST(HitLinesTest, PicturesThatGiveNoRuns) {
    EXPECT_TRUE(scan(writeRows("clear", {"........", "........"}), 1).empty());
    // One column per frame (last column 0), and fewer columns than frames.
    EXPECT_TRUE(scan(writeRows("thin", {"########"}), 8).empty());
    // With 8 frames over 4 columns no whole column belongs to the first frame, so nothing is
    // scanned.
    EXPECT_TRUE(scan(writeRows("narrow", {"####"}), 8).empty());
    // A file that does not exist and one that is not a PNG both leave the list empty rather than
    // failing.
    EXPECT_TRUE(scan(apptest::workDir() + "/fixtures/missing.png", 1).empty());
    // Not a picture at all.
    const std::string garbage = apptest::workDir() + "/fixtures/garbage.png";
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a picture", f);
    std::fclose(f);
    EXPECT_TRUE(scan(garbage, 1).empty());
}

TEST(ImageElementTest, ElementsKeepTheirDeclaredSize) {
    const std::string path = writeRows("small", {"####", "#..#"});
    // Without a size the element's size pointer stays empty, yet its runs come from the picture:
    // row 0 is one run 0–3 and row 1, "#..#", has none.
    const ImageElementEx plain(path);
    EXPECT_FALSE(plain.size);
    EXPECT_EQ(runsOf(plain), (std::vector<HitRun>{{0, 0, 3, 0}}));

    auto declared = std::make_shared<Size>(300, 300);
    const ImageElementEx sized(path, declared);
    ASSERT_TRUE(sized.size);
    // The element holds its own Size with the declared 300 x 300 rather than the caller's pointer;
    // the radius is sqrt(180000) / 2.
    EXPECT_NE(sized.size, declared);  // a Size of its own
    EXPECT_EQ(sized.size->w, 300);
    EXPECT_FLOAT_EQ(sized.size->radius, 212.13203f);
    EXPECT_EQ(runsOf(sized), runsOf(plain));  // the runs follow the real picture
    // Handles are checked only when apptest::kitStarted() is true; the missing file must give -1
    // either way.
    if (apptest::kitStarted()) {
        EXPECT_NE(plain.handle, -1);
        EXPECT_NE(sized.handle, -1);
    }
    EXPECT_EQ(ImageElementEx(apptest::workDir() + "/fixtures/missing.png").handle, -1);
}

TEST(ImageElementTest, BulletSheetHasEightFrameHandles) {
    // Eight frames of 6 columns side by side; only columns 1–2 of the first frame are opaque, on
    // both rows.
    std::string row(8 * 6, '.');
    row[1] = row[2] = '#';
    const std::string path = writeRows("sheet", {row, row});
    const ImageBulletElementEx sheet(path, std::make_shared<Size>(6, 2));
    EXPECT_EQ(runsOf(sheet), (std::vector<HitRun>{{1, 0, 2, 0}, {1, 1, 2, 1}}));
    if (apptest::kitStarted()) {
        for (int h : sheet.handles) EXPECT_NE(h, -1);
    }
    // For a missing sheet every frame handle is -1 and no runs are made.
    const ImageBulletElementEx missing(apptest::workDir() + "/fixtures/missing.png", std::make_shared<Size>(6, 2));
    for (int h : missing.handles) EXPECT_EQ(h, -1);
    EXPECT_TRUE(missing.lines.empty());
}

namespace {

// The runs of a picture as the rule states them: in each row, every stretch
// of two or more pixels with alpha not 0 among the first frame's columns.
std::vector<HitRun> runsByTheRule(const std::string& path, int frames) {
    std::vector<HitRun> runs;
    const int image = platform::loadSoftImage(path.c_str());
    if (image == -1) return runs;
    int w = 0, h = 0;
    platform::softImageSize(image, &w, &h);
    // Integer division: only whole columns of the first frame count, and columns left over at the
    // right are never read.
    const int columns = w / frames;
    for (int y = 0; y < h; ++y) {
        int start = -1;
        // x goes one past the last column, where the pixel counts as clear, so a run reaching the
        // frame's last column is still closed and recorded.
        for (int x = 0; x <= columns; ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            // A pixel that cannot be read counts as clear.
            const bool opaque = x < columns && platform::softImagePixel(image, x, y, &r, &g, &b, &a) == 0 && a != 0;
            if (opaque && start < 0) start = x;
            if (!opaque && start >= 0) {
                // x - 1 > start keeps runs of two or more: a lone pixel at 5 closes at x = 6 with
                // x - 1 == start and is dropped.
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
    testsupport::writePng(path, 6, 3, std::vector<uint32_t>(std::begin(pixels), std::end(pixels)));
    ImageElement element;
    element.buildHitLines(path, 1);
    // Any alpha from 1 to 255 counts and colour is ignored: row 0 gives 0–1, row 1 gives 0–1 and
    // 3–5 around the clear pixel at 2, row 2 nothing.
    EXPECT_EQ(runsOf(element), (std::vector<HitRun>{{0, 0, 1, 0}, {0, 1, 1, 1}, {3, 1, 5, 1}}));
}

TEST(HitLinesAlphaTest, StandInSheetsWithSoftEdgesScanAsTheRuleSays) {
    const char* root = std::getenv("GAME_DATA_DIR");
    // Skipped unless GAME_DATA_DIR names a data folder; each sheet is read from its
    // dat/image/bullet folder with 8 frames.
    if (!root) GTEST_SKIP() << "no data folder";
    const std::string dir = std::string(root) + "/dat/image/bullet/";
    for (const char* sheet : {"00.small.png", "02.sparkSmall.png", "10.tama.png", "18.moon.png"}) {
        const std::string path = dir + sheet;
        const std::vector<HitRun> expected = runsByTheRule(path, 8);
        // An empty reference means the sheet failed to load or has no runs, so the test stops
        // instead of comparing two empty lists.
        ASSERT_FALSE(expected.empty()) << sheet << " is missing; make the stand-in data";
        ImageElement element;
        element.buildHitLines(path, 8);
        EXPECT_EQ(runsOf(element), expected) << sheet;
    }
}

}  // namespace
