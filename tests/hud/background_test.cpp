// The background: the movie from the top-left corner, or nothing without it.
#include <gtest/gtest.h>

#include "app/image.h"
#include "game/background_manager.h"
#include "hud_test_support.h"

using hudtest::at;

namespace {

class BackgroundDraw : public hudtest::HudTest {};

int litPixels(const std::vector<uint32_t>& s) {
    int lit = 0;
    for (int y = 0; y < platform::kSurfaceHeight; y += 8)
        for (int x = 0; x < platform::kSurfaceWidth; x += 8) lit += at(s, x, y) != coretest::kBlack;
    return lit;
}

TEST_F(BackgroundDraw, MovieFillsTheScreenFromTheCorner) {
    ASSERT_NE(Image::getInstance().movie, -1) << "the stand-in movie should load";
    BackGroundManager background;
    EXPECT_TRUE(background.update());
    background.draw();
    const auto s = hudtest::readSurface();
    EXPECT_NE(at(s, 0, 0) | at(s, 1, 1) | at(s, 2, 2), coretest::kBlack);
    EXPECT_GT(litPixels(s), 19200 / 2);
}

// A missing movie plays and draws nothing, and nothing fails.
TEST_F(BackgroundDraw, MissingMovieDrawsNothing) {
    Image& image = Image::getInstance();
    const int saved = image.movie;
    image.movie = -1;
    {
        BackGroundManager background;
        background.draw();
    }
    image.movie = saved;
    EXPECT_EQ(litPixels(hudtest::readSurface()), 0);
}

}  // namespace
