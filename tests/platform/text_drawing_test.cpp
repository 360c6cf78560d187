// Text drawn on the back buffer, read back from the offscreen surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/detail/text_raster.h"
#include "platform/graphics.h"
#include "platform/kit.h"
#include "platform/text.h"
#include "support/headless_kit.h"
#include "text_test_fonts.h"

namespace {

using namespace platform;

// Colours are 0xRRGGBB, the same form the tests compare against after masking each read-back pixel
// with 0xFFFFFF.
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kRed = 0xFF0000;
constexpr Colour kBlue = 0x0000FF;

// Starting with left and top at the surface size and right and bottom at -1 lets the first
// matching pixel set all four bounds through min and max; while count is 0 the bounds stay
// inverted and mean nothing.
struct Box {
    int left = kSurfaceWidth, top = kSurfaceHeight, right = -1, bottom = -1;  // inclusive
    int count = 0;
    bool empty() const { return count == 0; }
};

class TextDrawing : public ::testing::Test {
protected:
    // Passing 0 as setenv's overwrite flag keeps any driver already chosen in the environment.
    // Clearing the back buffer before each test is what lets `lit` treat any non-black pixel as
    // drawn text.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        SKIP_UNLESS_STARTED(kitStart() == 0, "the kit does not start here");
        ASSERT_EQ(setDrawTarget(kBackBuffer), 0);
        ASSERT_EQ(clearScreen(), 0);
    }
    // Ends the kit that SetUp started, so each test's SetUp starts it again.
    void TearDown() override { kitEnd(); }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. The size check guards boxOf's row-major indexing y * kSurfaceWidth + x.
    std::vector<uint32_t> pixels() {
        std::vector<uint32_t> out;
        EXPECT_TRUE(readBackBuffer(out));
        EXPECT_EQ(out.size(), std::size_t(kSurfaceWidth) * kSurfaceHeight);
        return out;
    }

    // The box of pixels for which `match` (on 0xRRGGBB) holds.
    template <class Match>
    static Box boxOf(const std::vector<uint32_t>& image, Match match) {
        Box box;
        for (int y = 0; y < kSurfaceHeight; ++y) {
            for (int x = 0; x < kSurfaceWidth; ++x) {
                // The mask drops the top byte, so `match` sees only the 0xRRGGBB colour.
                if (!match(image[std::size_t(y) * kSurfaceWidth + x] & 0xFFFFFF)) continue;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
        }
        return box;
    }
    static bool lit(uint32_t rgb) { return rgb != 0; }
};

// The glyph ink must lie inside the rectangle that starts at (200, 300), is the measured width
// wide and 32 high, with 2 pixels of slack. Its right edge must also reach within 12 pixels of the
// measured width; for example, width 160 needs right in (348, 362].
TEST_F(TextDrawing, DefaultFaceDrawsBelowRightOfTheCorner) {
    setDefaultFontSize(32);
    const char* text = "Zキーを押して";
    const int width = stringWidth(text, -1);
    ASSERT_EQ(drawString(200, 300, text, kWhite), 0);
    const Box box = boxOf(pixels(), lit);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 198);
    EXPECT_LE(box.right, 200 + width + 2);
    EXPECT_GT(box.right, 200 + width - 12);
    EXPECT_GE(box.top, 298);
    EXPECT_LE(box.bottom, 300 + 32 + 2);
    EXPECT_GT(box.bottom - box.top, 20);  // the Japanese glyphs are full height
}

TEST_F(TextDrawing, PrivateFaceDrawsTheNumberInItsOwnShapes) {
    std::vector<unsigned char> file = texttest::privateFontFile();
    ASSERT_FALSE(file.empty());
    ASSERT_GE(registerFontFromMemory(file.data(), file.size()), 1);
    const int privateFont = createFont(texttest::kPrivateFamily, 72, 0, 19, -1, -1, false);
    const int defaultFont = createFont(nullptr, 72, 0, 19, -1, -1, false);
    ASSERT_NE(privateFont, -1);
    ASSERT_NE(defaultFont, -1);

    const Colour yellow = makeColour(255, 255, 0);
    ASSERT_EQ(drawFormatWithFont(100, 100, yellow, privateFont, "%d", 2), 0);
    ASSERT_EQ(drawFormatWithFont(600, 100, yellow, defaultFont, "%d", 2), 0);
    const std::vector<uint32_t> image = pixels();
    // Only exact yellow counts, so pixels of any other shade at the glyph borders are left out.
    // The box spans both drawings, so only its vertical bounds are checked.
    const Box yellowBox = boxOf(image, [](uint32_t rgb) { return rgb == 0xFFFF00; });
    ASSERT_FALSE(yellowBox.empty());
    EXPECT_GE(yellowBox.top, 100);
    EXPECT_LE(yellowBox.bottom, 100 + 72 + 4);

    // Same number, same size, different faces: the two pictures differ.
    int differing = 0;
    // Compares two 100x100 windows, each starting 10 rows above its draw origin, position by
    // position. More than 100 positions that are yellow in one window but not the other means the
    // shapes differ by more than a few border pixels.
    for (int y = 90; y < 190; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool a = (image[std::size_t(y) * kSurfaceWidth + 100 + x] & 0xFFFFFF) == 0xFFFF00;
            const bool b = (image[std::size_t(y) * kSurfaceWidth + 600 + x] & 0xFFFFFF) == 0xFFFF00;
            differing += a != b;
        }
    }
    EXPECT_GT(differing, 100);
}

TEST_F(TextDrawing, EdgeSurroundsTheGlyphsInTheEdgeColour) {
    setDefaultFontSize(32);
    ASSERT_EQ(setDefaultFontType(kFontTypeEdge), 0);
    ASSERT_EQ(drawString(100, 100, "Hi", kRed, kBlue), 0);
    std::vector<uint32_t> image = pixels();
    const Box red = boxOf(image, [](uint32_t rgb) { return rgb == 0xFF0000; });
    const Box blue = boxOf(image, [](uint32_t rgb) { return rgb == 0x0000FF; });
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    // Without anti-aliasing every pixel is the text colour or the edge colour.
    const Box other = boxOf(image, [](uint32_t rgb) { return rgb != 0 && rgb != 0xFF0000 && rgb != 0x0000FF; });
    EXPECT_TRUE(other.empty());
    // The edge reaches exactly one pixel past the glyphs on every side: a red box with left 103
    // needs a blue box with left 102.
    EXPECT_EQ(blue.left, red.left - 1);
    EXPECT_EQ(blue.top, red.top - 1);
    EXPECT_EQ(blue.right, red.right + 1);
    EXPECT_EQ(blue.bottom, red.bottom + 1);
    // Every glyph pixel's outer neighbours are glyph or edge, never background.
    for (int y = red.top; y <= red.bottom; ++y) {
        for (int x = red.left; x <= red.right; ++x) {
            if ((image[std::size_t(y) * kSurfaceWidth + x] & 0xFFFFFF) != 0xFF0000) continue;
            for (int d : {-1, 1}) {
                EXPECT_NE(image[std::size_t(y) * kSurfaceWidth + x + d] & 0xFFFFFF, 0u);
                EXPECT_NE(image[std::size_t(y + d) * kSurfaceWidth + x] & 0xFFFFFF, 0u);
            }
        }
    }

    // Black text with a black edge (the game's edge colour 0) leaves a black screen.
    ASSERT_EQ(clearScreen(), 0);
    ASSERT_EQ(drawString(100, 100, "Hi", 0, 0), 0);
    EXPECT_TRUE(boxOf(pixels(), lit).empty());
}

// Five frames of the same two texts at the same size and colour rasterise each text once, so the
// count rises by 2. "%04.1ffps" with 60.0 formats to "60.0fps" in every frame.
TEST_F(TextDrawing, DrawnStringsComeFromTheCache) {
    setDefaultFontSize(16);
    const long long before = detail::textRasterisationCount();
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_EQ(drawString(10, 10, "音楽選択画面", kWhite), 0);
        ASSERT_EQ(drawFormat(10, 40, kWhite, "%04.1ffps", 60.0), 0);
    }
    EXPECT_EQ(detail::textRasterisationCount(), before + 2);
    // Another colour or size is another picture.
    ASSERT_EQ(drawString(10, 10, "音楽選択画面", kRed), 0);
    setDefaultFontSize(32);
    ASSERT_EQ(drawString(10, 10, "音楽選択画面", kRed), 0);
    EXPECT_EQ(detail::textRasterisationCount(), before + 4);
    // A deleted font's pictures leave the cache with it.
    const int font = createFont(nullptr, 20, 0, 2);
    ASSERT_EQ(drawStringWithFont(0, 0, "x", kWhite, font), 0);
    const int held = detail::textCacheSize();
    deleteFont(font);
    EXPECT_EQ(detail::textCacheSize(), held - 1);
}

TEST_F(TextDrawing, CacheStaysBounded) {
    setDefaultFontSize(12);
    // The strings "0" to "699" are 700 distinct texts. The test only requires that the cache ends
    // with at most 512 entries and is not left empty.
    for (int i = 0; i < 700; ++i) ASSERT_EQ(drawFormat(0, 0, kWhite, "%d", i), 0);
    EXPECT_LE(detail::textCacheSize(), 512);
    EXPECT_GT(detail::textCacheSize(), 0);
}

TEST_F(TextDrawing, RespectsTheDrawAreaAndTheBlendMode) {
    setDefaultFontSize(32);
    // At size 32, ten W's starting at x = 100 would run well past x = 150, so any lit pixel at x ≥
    // 150 would show the draw area being ignored.
    ASSERT_EQ(setDrawArea(0, 0, 150, kSurfaceHeight), 0);
    ASSERT_EQ(drawString(100, 100, "WWWWWWWWWW", kWhite), 0);
    Box box = boxOf(pixels(), lit);
    ASSERT_FALSE(box.empty());
    EXPECT_LT(box.right, 150);
    ASSERT_EQ(setDrawArea(0, 0, kSurfaceWidth, kSurfaceHeight), 0);

    // Alpha 128 over black: the solid parts of the glyphs come out half bright.
    ASSERT_EQ(clearScreen(), 0);
    setDefaultFontType(0);  // hard pixels: every lit pixel is a solid one
    // White at alpha 128 over black gives about 255 × 128 / 255 = 128 per channel. Only the blue
    // byte is checked, with ±2 of tolerance, and equal counts mean every lit pixel is half bright.
    ASSERT_EQ(setBlendMode(BlendAlpha, 128), 0);
    ASSERT_EQ(drawString(100, 100, "WWW", kWhite), 0);
    setBlendMode(BlendNone, 255);
    const std::vector<uint32_t> image = pixels();
    box = boxOf(image, lit);
    ASSERT_FALSE(box.empty());
    const Box half = boxOf(image, [](uint32_t rgb) { return std::abs(int(rgb & 0xFF) - 128) <= 2; });
    EXPECT_EQ(half.count, box.count);
}

TEST_F(TextDrawing, BadHandlesAndEmptyTextDrawNothing) {
    // -1 and 12345, which was never created, are both refused with -1. Empty and all-space texts
    // return 0 but must light no pixel.
    EXPECT_EQ(drawStringWithFont(10, 10, "abc", kWhite, -1), -1);
    EXPECT_EQ(drawFormatWithFont(10, 10, kWhite, 12345, "%s", "abc"), -1);
    EXPECT_EQ(drawString(10, 10, "", kWhite), 0);
    EXPECT_EQ(drawString(10, 10, "   ", kWhite), 0);
    EXPECT_TRUE(boxOf(pixels(), lit).empty());
}

TEST_F(TextDrawing, LongFormattedTextIsNotCut) {
    setDefaultFontSize(12);
    // Far more than any small buffer holds, then a mark drawn where the
    // spaces end: the mark shows only when the whole text was formatted.
    const std::string spaces(700, ' ');
    // Drawing at x = 100 - pad places the X at about x = 100, since the spaces light nothing. If
    // the text were cut before the X, nothing would be lit and the ASSERT on an empty box would
    // fail.
    const int pad = stringWidth(spaces.c_str(), -1);
    ASSERT_GT(pad, 0);
    ASSERT_EQ(drawFormat(100 - pad, 500, kWhite, "%sX", spaces.c_str()), 0);
    const Box box = boxOf(pixels(), lit);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 98);
    EXPECT_LE(box.right, 115);
}

}  // namespace
