// Turned sprites drawn on the software renderer go through our own copies;
// they must give SDL's own copies pixel for pixel. Added: colours weighted by
// alpha (and the blend parameter) with truncation, sums held at 255, the
// surface's alpha kept. Blended: SDL's own weighting of sprite and surface,
// which differs between sprites in the surface's format and pictures as
// decoded (RGBA bytes).
// Either way corners placed and clipped as SDL places them.
#include <SDL.h>

#include <cmath>
#include <vector>

#include "graphics_test_support.h"
#include "platform/detail/sprite_copy.h"
#include "platform/detail/render.h"

namespace coretest {
namespace {

SDL_Surface* argbSurface(int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); }

uint32_t* row(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
}

// Every alpha (down) against every colour (across), onto backgrounds that
// differ in every channel, alpha included, with and without a blend
// parameter (added only), placed partly off the surface and clipped.
TEST(SpriteCopy, GivesSdlsOwnCopyForEveryAlphaAndColour) {
    std::vector<uint32_t> sprite(256 * 256);
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c < 256; ++c) sprite[a * 256 + c] = argb(a, c, 255 - c, (c * 7 + a) & 255);
    // The same pixels as a decoded picture's bytes.
    std::vector<uint8_t> picture;
    for (uint32_t p : sprite) {
        for (int shift : {16, 8, 0, 24}) picture.push_back(static_cast<uint8_t>(p >> shift));
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(sprite.data(), 256, 256, 32, 256 * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* pictureSource =
        SDL_CreateRGBSurfaceWithFormatFrom(picture.data(), 256, 256, 32, 256 * 4, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(pictureSource, nullptr);
    enum Copy { Added, Blended, PictureBlended };
    struct Case {
        int shift;  // moves the background's values
        uint8_t alphaMod;
        int x, y;
        SDL_Rect clip;
    };
    const Case cases[] = {
        {0, 255, 0, 0, {0, 0, 256, 256}},      {1, 255, 0, 0, {0, 0, 256, 256}},
        {2, 128, 0, 0, {0, 0, 256, 256}},      {3, 7, 0, 0, {0, 0, 256, 256}},
        {4, 255, -37, 21, {5, 9, 180, 200}},   {5, 200, 113, -50, {0, 0, 256, 256}},
        {6, 255, 250, 250, {0, 0, 256, 256}},  {7, 255, 0, 0, {300, 0, 10, 10}},
    };
    for (const Copy copy : {Added, Blended, PictureBlended}) for (const Case& c : cases) {
        if (copy != Added && c.alphaMod != 255) continue;
        SCOPED_TRACE(testing::Message() << "copy " << copy << ", background shift " << c.shift);
        SDL_Surface* expected = argbSurface(256, 256);
        SDL_Surface* ours = argbSurface(256, 256);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(ours, nullptr);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const uint32_t p = argb((x * 5 + y + c.shift * 50) & 255, (x + y * 3 + c.shift * 37) & 255,
                                        (x * 11 + c.shift * 91) & 255, (y * 13 + x + c.shift) & 255);
                row(expected, y)[x] = p;
                row(ours, y)[x] = p;
            }
        }
        SDL_Surface* from = copy == PictureBlended ? pictureSource : source;
        SDL_SetSurfaceBlendMode(from, copy == Added ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        SDL_SetSurfaceAlphaMod(from, c.alphaMod);
        SDL_SetClipRect(expected, &c.clip);
        SDL_Rect at{c.x, c.y, 256, 256};
        ASSERT_EQ(SDL_BlitSurface(from, nullptr, expected, &at), 0);
        if (copy == Added)
            platform::detail::addPixels(sprite.data(), 256 * 4, 256, 256, ours, c.x, c.y, c.clip, c.alphaMod);
        else if (copy == Blended)
            platform::detail::blendPixels(sprite.data(), 256 * 4, 256, 256, ours, c.x, c.y, c.clip);
        else
            platform::detail::blendPicturePixels(picture.data(), 256 * 4, 256, 256, ours, c.x, c.y, c.clip);
        int differ = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                if (row(expected, y)[x] == row(ours, y)[x]) continue;
                if (++differ <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << row(ours, y)[x] << " not "
                                  << row(expected, y)[x];
            }
        }
        EXPECT_EQ(differ, 0);
        SDL_FreeSurface(expected);
        SDL_FreeSurface(ours);
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(pictureSource);
}

class TurnedSprites : public KitTest {
protected:
    void TearDown() override {
        platform::detail::setOwnDrawPaths(true);
        KitTest::TearDown();
    }

    // A coloured background, then bullets at many places and angles, added
    // and blended in turn: a sheet of soft 16 px ones and one of 32 px,
    // partly off the surface, some within a drawing area, some with a weaker
    // blend.
    std::vector<uint32_t> drawScene(bool own, const int* small, const int* large) {
        platform::detail::setOwnDrawPaths(own);
        platform::clearScreen();
        for (int i = 0; i < 12; ++i)
            platform::drawBox(i * 107, 0, i * 107 + 107, platform::kSurfaceHeight,
                              platform::makeColour(i * 21, 255 - i * 19, (i * 77) & 255), true);
        uint32_t seed = 7;
        auto next = [&seed](int n) {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
        };
        for (int i = 0; i < 600; ++i) {
            if (i == 400) platform::setDrawArea(100, 50, 700, 500);
            const int mode = i % 2 == 0 ? platform::BlendAdd : (i % 3 == 0 ? platform::BlendNone : platform::BlendAlpha);
            platform::setBlendMode(mode, i % 5 == 0 ? 90 : 255);
            const float x = static_cast<float>(next(1320) - 20) + next(4) * 0.25f;
            const float y = static_cast<float>(next(1000) - 20) - next(4) * 0.25f;
            const double angle = 0.01 + next(1000) * 0.0123;
            const int* frames = i % 3 == 0 ? large : small;
            EXPECT_EQ(platform::drawGraphCentred(x, y, 1.0, angle, frames[i % 8], true), 0);
        }
        platform::setDrawArea(0, 0, platform::kSurfaceWidth, platform::kSurfaceHeight);
        platform::setBlendMode(platform::BlendNone, 0);
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(platform::readBackBuffer(pixels));
        return pixels;
    }
};

TEST_F(TurnedSprites, BulletsDrawAsSdlDrawsThem) {
    int small[8], large[8];
    for (int side : {16, 32}) {
        TestPicture sheet(side * 8, side);
        for (int f = 0; f < 8; ++f) {
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    const double d = std::hypot(x - (side - 1) / 2.0, y - (side - 1) / 2.0);
                    if (d > side / 2.0) continue;
                    const int a = static_cast<int>(255 - d * 400 / side) & 255;
                    sheet.at(f * side + x, y) = argb(a, 30 * f, 255 - x * 5, y * 7);
                }
            }
        }
        const std::string path = folder_.file(std::to_string(side) + ".png");
        ASSERT_TRUE(writePng(path, sheet));
        ASSERT_EQ(platform::loadStripGraphs(path.c_str(), 8, 8, 1, side, side, side == 16 ? small : large), 0);
    }
    const std::vector<uint32_t> sdl = drawScene(false, small, large);
    const std::vector<uint32_t> ours = drawScene(true, small, large);
    ASSERT_EQ(sdl.size(), ours.size());
    int differ = 0, lit = 0;
    for (std::size_t i = 0; i < sdl.size(); ++i) {
        if (sdl[i] != ours[i]) ++differ;
        const int x = static_cast<int>(i % platform::kSurfaceWidth);
        const int band = x / 107;
        if (x < 107 * 12 && sdl[i] != argb(255, band * 21, 255 - band * 19, (band * 77) & 255)) ++lit;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, 50000) << "the bullets should light up much of the surface";
}

}  // namespace
}  // namespace coretest
