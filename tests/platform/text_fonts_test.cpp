// Fonts, faces and string widths: none of this needs a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/detail/text_raster.h"
#include "platform/text.h"
#include "text_test_fonts.h"

namespace {

using namespace platform;

// The font type passed as createFont's fourth argument in several tests below; the same value 19
// also appears as a literal in some tests.
constexpr int kEdgeAntialias4x4 = 19;

TEST(TextFonts, DefaultFaceMakesFontsOfTheAskedSize) {
    for (int size : {12, 16, 32, 64}) {
        const int font = createFont(nullptr, size, 0, kEdgeAntialias4x4, -1, -1, false);
        ASSERT_NE(font, -1) << size;
        EXPECT_EQ(fontSize(font), size);
        EXPECT_EQ(deleteFont(font), 0);
    }
    // An empty name is accepted like nullptr.
    const int font = createFont("", 16, 0, 0);
    EXPECT_NE(font, -1);
    deleteFont(font);
}

TEST(TextFonts, RefusesUnknownFacesAndBadSizes) {
    EXPECT_EQ(createFont("No Such Face At All 123", 16, 0, 0), -1);
    EXPECT_EQ(createFont(nullptr, 0, 0, 0), -1);
    EXPECT_EQ(createFont(nullptr, -5, 0, 0), -1);
    // 1 << 20 is 1048576, a size refused just like 0 and -5.
    EXPECT_EQ(createFont(nullptr, 1 << 20, 0, 0), -1);
}

TEST(TextFonts, BadHandlesAreRefused) {
    const int font = createFont(nullptr, 16, 0, 2);
    ASSERT_NE(font, -1);
    ASSERT_EQ(deleteFont(font), 0);
    // The value puts 4 in the top byte and 1 in the next byte. The deleted handle, -1 and 0 must
    // be refused by every font call in the same way.
    const int sound = (4 << 24) | (1 << 16);  // a handle of another kind
    for (int bad : {-1, 0, font, sound}) {
        EXPECT_EQ(fontSize(bad), -1) << bad;
        EXPECT_EQ(stringWidthWithFont("abc", -1, bad), -1) << bad;
        EXPECT_EQ(drawStringWithFont(0, 0, "abc", 0xFFFFFF, bad), -1) << bad;
        EXPECT_EQ(drawFormatWithFont(0, 0, 0xFFFFFF, bad, "%d", 3), -1) << bad;
        EXPECT_EQ(deleteFont(bad), -1) << bad;
    }
}

TEST(TextFonts, WidthsGrowWithTextAndSize) {
    const int small = createFont(nullptr, 16, 0, 2);
    const int large = createFont(nullptr, 32, 0, 2);
    ASSERT_NE(small, -1);
    ASSERT_NE(large, -1);
    EXPECT_EQ(stringWidthWithFont("", -1, small), 0);
    const int one = stringWidthWithFont("A", -1, small);
    const int three = stringWidthWithFont("AAA", -1, small);
    EXPECT_GT(one, 0);
    EXPECT_GT(three, 2 * one);
    // The large font's "AAA" must exceed one and a half times the small font's: if three is 30,
    // the large width must exceed 45.
    EXPECT_GT(stringWidthWithFont("AAA", -1, large), three + three / 2);
    deleteFont(small);
    deleteFont(large);
}

TEST(TextFonts, EdgeWidensTheText) {
    const int plain = createFont(nullptr, 32, 0, 2);
    const int edged = createFont(nullptr, 32, 0, 3, -1, 2);
    ASSERT_NE(plain, -1);
    ASSERT_NE(edged, -1);
    // The font with 2 as its sixth argument and type 3 must measure exactly 4 pixels wider than
    // type 2, that is, 2 per side.
    EXPECT_EQ(stringWidthWithFont("Edge", -1, edged), stringWidthWithFont("Edge", -1, plain) + 4);
    deleteFont(plain);
    deleteFont(edged);
}

TEST(TextFonts, ByteCountsNeverCutACharacter) {
    const int font = createFont(nullptr, 16, 0, 2);
    ASSERT_NE(font, -1);
    const char* text = "aあb";  // 'a', three bytes of 'あ', 'b'
    const int a = stringWidthWithFont("a", -1, font);
    const int aJ = stringWidthWithFont("aあ", -1, font);
    const int all = stringWidthWithFont(text, -1, font);
    struct Case {
        int bytes;
        int width;
    };
    // Counts of 1 to 3 bytes end before 'あ' is complete, so they measure as "a" alone; 4 bytes
    // includes it; 5 bytes, 1000 bytes and -1 all measure up to the terminator.
    for (const Case& c : {Case{0, 0}, Case{1, a}, Case{2, a}, Case{3, a}, Case{4, aJ}, Case{5, all},
                          Case{1000, all}, Case{-1, all}}) {
        EXPECT_EQ(stringWidthWithFont(text, c.bytes, font), c.width) << c.bytes;
    }
    deleteFont(font);
}

TEST(TextFonts, DefaultFaceShowsJapanese) {
    const int font = createFont(nullptr, 16, 0, 2);
    ASSERT_NE(font, -1);
    const std::string prompt = "Zキーを押してゲームを開始します";
    const int width = stringWidthWithFont(prompt.c_str(), -1, font);
    // Full-width characters are about as wide as the font is high.
    EXPECT_GT(width, 14 * 12);
    EXPECT_GT(stringWidthWithFont("音楽選択画面", -1, font), 6 * 12);
    deleteFont(font);
}

TEST(TextFonts, MalformedUtf8IsMeasuredSafely) {
    const int font = createFont(nullptr, 16, 0, 2);
    ASSERT_NE(font, -1);
    // The inputs are invalid lead bytes, a two-byte sequence broken by '(', an encoded surrogate,
    // a code point above U+10FFFF and lone continuation bytes. Only a width of at least 0 is
    // required for each.
    for (const char* bad : {"\xff\xfe", "a\xc3(b", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x80\x80\x80"}) {
        EXPECT_GE(stringWidthWithFont(bad, -1, font), 0);
    }
    // A text whose last character is cut by its terminator loses only that character.
    EXPECT_EQ(stringWidthWithFont("ab\xe3\x81", -1, font), stringWidthWithFont("ab", -1, font));
    deleteFont(font);
}

TEST(TextFonts, DefaultFontSettings) {
    // The defaults are saved here and restored at the end, so later tests see the values they
    // started with. A refused size of 0 leaves 16 in place, and a count of 3 measures "Tit".
    const int size = defaultFontSize();
    const int type = defaultFontType();
    EXPECT_EQ(setDefaultFontSize(32), 0);
    EXPECT_EQ(defaultFontSize(), 32);
    const int wide = stringWidth("Title", -1);
    EXPECT_EQ(setDefaultFontSize(16), 0);
    EXPECT_LT(stringWidth("Title", -1), wide);
    EXPECT_EQ(setDefaultFontSize(0), -1);
    EXPECT_EQ(defaultFontSize(), 16);
    EXPECT_EQ(setDefaultFontType(1), 0);
    EXPECT_EQ(defaultFontType(), 1);
    EXPECT_GT(stringWidth("Title", 3), 0);
    setDefaultFontSize(size);
    setDefaultFontType(type);
}

TEST(TextFonts, RegistersFacesFromMemoryUnderTheirNames) {
    // A fresh name each run: registrations last for the process.
    static int run = 0;
    char family[16];
    std::snprintf(family, sizeof family, "Zqx Font%03d", run++ % 1000);
    std::vector<unsigned char> file = texttest::privateFontFile(family);
    ASSERT_FALSE(file.empty()) << "could not prepare " << texttest::kBoldFontPath;
    EXPECT_EQ(createFont(family, 32, 0, 19), -1);  // unknown until registered
    EXPECT_EQ(registerFontFromMemory(file.data(), file.size()), 1);
    // The buffer is zeroed after registration, yet the later createFont calls are still expected
    // to succeed.
    file.assign(file.size(), 0);  // the registration keeps its own copy
    const int font = createFont(family, 72, 0, 19, -1, -1, false);
    ASSERT_NE(font, -1);
    EXPECT_EQ(fontSize(font), 72);
    // The full name works too, whatever its case.
    const std::string fullName = std::string("zqx font") + (family + 8) + " bold";
    const int byFullName = createFont(fullName.c_str(), 20, 0, 2);
    EXPECT_NE(byFullName, -1);
    EXPECT_GT(stringWidthWithFont("12", -1, font), 0);
    // Characters the face lacks come from the default face.
    EXPECT_GT(stringWidthWithFont("ステージ", -1, font), 3 * 60);
    deleteFont(font);
    deleteFont(byFullName);
}

TEST(TextFonts, GarbageOrEmptyBuffersRegisterNothing) {
    const std::vector<unsigned char> garbage(4096, 0x5A);
    // 4096 bytes of 0x5A, a length of 0 and a null buffer with a length of 100 all register no
    // face.
    EXPECT_EQ(registerFontFromMemory(garbage.data(), garbage.size()), 0);
    EXPECT_EQ(registerFontFromMemory(garbage.data(), 0), 0);
    EXPECT_EQ(registerFontFromMemory(nullptr, 100), 0);
    // A real font cut short is refused, not read past its end.
    const std::vector<unsigned char> file = texttest::readFile(texttest::kBoldFontPath);
    ASSERT_GT(file.size(), 64u);
    EXPECT_EQ(registerFontFromMemory(file.data(), 64), 0);
}

// This fixture starts no kit, so rasterisation must work on its own. Each pixel holds coverage in
// its alpha byte over white. Empty text succeeds with width 0 and no pixels, while a size of 0 or
// a null text fails.
TEST(TextRaster, RendersWhiteTextBeforeTheKitStarts) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(detail::rasteriseText("1280x960 画面", 20, pixels, width, height));
    EXPECT_GT(width, 100);
    EXPECT_GE(height, 18);
    ASSERT_EQ(pixels.size(), std::size_t(width) * height);
    int opaque = 0;
    for (uint32_t p : pixels) {
        if ((p >> 24) == 0) continue;
        EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
        if ((p >> 24) == 255) ++opaque;
    }
    EXPECT_GT(opaque, 50);

    ASSERT_TRUE(detail::rasteriseText("", 20, pixels, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(detail::rasteriseText("x", 0, pixels, width, height));
    EXPECT_FALSE(detail::rasteriseText(nullptr, 20, pixels, width, height));
}

}  // namespace
