// The present's copy of the back buffer onto windows of every pixel format:
// at the window sizes the start-up dialog offers, the window shows the back
// buffer's linear stretch (thin strokes of text fade, none drops out), only
// rounded to what the window's format can hold.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics_test_support.h"
#include "platform/detail/present_stretch.h"
#include "platform/text.h"

using namespace coretest;
using namespace platform;

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr surface(int w, int h, Uint32 format) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, SDL_BITSPERPIXEL(format), format), SDL_FreeSurface);
}

// Every pixel of `s` as 0xRRGGBB.
std::vector<uint32_t> colours(SDL_Surface* s) {
    SurfacePtr argb(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
    std::vector<uint32_t> out;
    if (!argb) return out;
    out.reserve(static_cast<std::size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < s->w; ++x) out.push_back(row[x] & 0xFFFFFF);
    }
    return out;
}

int channelGap(uint32_t a, uint32_t b) {
    int gap = 0;
    for (int shift : {0, 8, 16}) gap = std::max(gap, std::abs(channel(a, shift) - channel(b, shift)));
    return gap;
}

class PresentStretchTest : public KitTest {
protected:
    // A frame as the song list shows it: its title, song names and the
    // outlined empty rows in the default face at the game's sizes, the fps
    // meter, and a comb of one-pixel lines across both axes.
    void drawTextFrame() {
        ASSERT_EQ(clearScreen(), 0);
        ASSERT_EQ(setDefaultFontSize(32), 0);
        ASSERT_EQ(drawString(100, 60, "音楽選択画面", makeColour(255, 255, 255)), 0);
        ASSERT_EQ(setDefaultFontSize(16), 0);
        ASSERT_EQ(drawString(100, 140, "Demo Song 01 - 夜明けのテーマ", makeColour(255, 255, 255)), 0);
        ASSERT_EQ(drawString(1180, 940, "60.0", makeColour(255, 255, 255)), 0);
        ASSERT_EQ(setDefaultFontType(kFontTypeEdge | kFontTypeAntialias), 0);
        ASSERT_EQ(drawString(100, 180, "項目無し", makeColour(255, 255, 255), makeColour(0, 0, 160)), 0);
        for (int i = 0; i < 24; ++i) {
            const int at = 301 + 3 * i;
            ASSERT_EQ(drawBox(at, 400, at + 1, 600, makeColour(255, 255, 255), true), 0);
            ASSERT_EQ(drawBox(600, at + 200, 900, at + 201, makeColour(255, 255, 255), true), 0);
        }
    }

    // The back buffer as drawn, in a surface of its own.
    SurfacePtr backBufferCopy() {
        std::vector<uint32_t> pixels;
        if (!readBackBuffer(pixels)) return SurfacePtr(nullptr, SDL_FreeSurface);
        SurfacePtr back = surface(kSurfaceWidth, kSurfaceHeight, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < kSurfaceHeight; ++y)
            std::memcpy(static_cast<uint8_t*>(back->pixels) + y * back->pitch, &pixels[std::size_t(y) * kSurfaceWidth],
                        kSurfaceWidth * 4u);
        SDL_SetSurfaceBlendMode(back.get(), SDL_BLENDMODE_NONE);
        return back;
    }
};

TEST_F(PresentStretchTest, EveryWindowFormatShowsTheLinearStretchOfText) {
    drawTextFrame();
    SurfacePtr back = backBufferCopy();
    ASSERT_TRUE(back);

    struct Format {
        Uint32 format;
        // The most a channel may move from the stretch by the format's own
        // rounding to fewer bits.
        int tolerance;
    };
    const Format formats[] = {
        {SDL_PIXELFORMAT_ARGB8888, 0},    {SDL_PIXELFORMAT_RGB888, 0},      {SDL_PIXELFORMAT_ABGR8888, 0},
        {SDL_PIXELFORMAT_BGR888, 0},      {SDL_PIXELFORMAT_RGBA8888, 0},    {SDL_PIXELFORMAT_BGRA8888, 0},
        {SDL_PIXELFORMAT_BGRX8888, 0},    {SDL_PIXELFORMAT_RGBX8888, 0},    {SDL_PIXELFORMAT_ARGB2101010, 1},
        {SDL_PIXELFORMAT_RGB24, 0},       {SDL_PIXELFORMAT_BGR24, 0},       {SDL_PIXELFORMAT_RGB565, 8},
        {SDL_PIXELFORMAT_BGR565, 8},      {SDL_PIXELFORMAT_RGB555, 8},      {SDL_PIXELFORMAT_ARGB4444, 17},
    };
    struct Size {
        int w, h;
    };
    // The dialog's three sizes; the same stretch throughout, so its
    // kept surface is reused and remade as the window changes.
    const Size sizes[] = {{640, 480}, {1024, 768}, {1280, 960}};
    detail::PresentStretch stretch;
    for (const Size& size : sizes) {
        SurfacePtr stretched = surface(size.w, size.h, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_EQ(SDL_SoftStretchLinear(back.get(), nullptr, stretched.get(), nullptr), 0);
        const std::vector<uint32_t> expected = colours(stretched.get());
        for (const Format& f : formats) {
            SCOPED_TRACE(std::string(SDL_GetPixelFormatName(f.format)) + " at " + std::to_string(size.w) + "x" +
                         std::to_string(size.h));
            SurfacePtr window = surface(size.w, size.h, f.format);
            ASSERT_TRUE(window) << SDL_GetError();
            // Left over from an earlier frame: every pixel must be written.
            SDL_FillRect(window.get(), nullptr, SDL_MapRGB(window->format, 255, 0, 255));
            ASSERT_EQ(stretch.show(back.get(), window.get()), 0) << SDL_GetError();
            const std::vector<uint32_t> shown = colours(window.get());
            ASSERT_EQ(shown.size(), expected.size());
            int off = 0, worst = 0;
            std::size_t first = shown.size();
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const int gap = channelGap(shown[i], expected[i]);
                if (gap <= f.tolerance) continue;
                if (off++ == 0) first = i;
                worst = std::max(worst, gap);
            }
            EXPECT_EQ(off, 0) << "worst channel gap " << worst << ", first at (" << first % size.w << ", "
                              << first / size.w << ")";
        }
    }
}

}  // namespace

// The kit's end lets the kept surface go with its window; the same stretch
// then serves the next window, and ends with the process: neither may touch
// the surface that went.
TEST(PresentStretchKeptSurface, ReleasedWithItsWindowAndMadeAgainForTheNext) {
    SurfacePtr back = surface(kSurfaceWidth, kSurfaceHeight, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(back);
    SDL_FillRect(back.get(), nullptr, SDL_MapRGB(back->format, 255, 255, 255));
    SDL_SetSurfaceBlendMode(back.get(), SDL_BLENDMODE_NONE);
    detail::PresentStretch stretch;
    for (int window = 0; window < 2; ++window) {
        SCOPED_TRACE(window);
        // A 16-bit window of a size the stretch must make its surface for.
        SurfacePtr shown = surface(640, 480, SDL_PIXELFORMAT_RGB565);
        ASSERT_EQ(stretch.show(back.get(), shown.get()), 0) << SDL_GetError();
        // White, as near as 16 bits come.
        EXPECT_EQ(colours(shown.get())[640 * 240 + 320] & 0xF0F0F0, 0xF0F0F0u);
        stretch.release();
    }
}
