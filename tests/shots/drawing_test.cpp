// Drawing order of the lists: front first within a list, so later bullets lie
// on top, and the boss's bullets over the player's shots. Checked on pixels
// read back from the offscreen surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/bullet.h"
#include "platform/kit.h"
#include "shots_support.h"

namespace {

using shotstest::Game;

constexpr int kX = 300;
constexpr int kY = 400;

uint32_t centrePixel() {
    std::vector<uint32_t> pixels;
    if (!platform::readBackBuffer(pixels)) return 0;
    return pixels[static_cast<std::size_t>(kY) * platform::kSurfaceWidth + kX];
}

std::shared_ptr<Bullet> bulletOfColour(int colour) {
    // The tama sheet is round and filled: its centre shows the colour frame.
    return std::make_shared<Bullet>(float(kX), float(kY), 0.0f, 0.0f, 10, colour, 0, -1);
}

// The centre as drawn by `draw` alone on a cleared screen.
template <typename Draw>
uint32_t drawnAlone(Draw draw) {
    platform::clearScreen();
    draw();
    return centrePixel();
}

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_UNLESS_KIT();
    }
};

}  // namespace

TEST_F(DrawingTest, LaterBulletsAndTheBossesListLieOnTop) {
    const uint32_t colourOne = drawnAlone([] { bulletOfColour(1)->draw(); });
    const uint32_t colourFour = drawnAlone([] { bulletOfColour(4)->draw(); });
    SKIP_UNLESS_STARTED(colourOne != colourFour && colourOne != 0 && colourFour != 0,
                        "the bullet sheet's colour frames cannot be told apart here");

    Shot shot;
    shot.bullets.push_back(bulletOfColour(1));
    shot.bullets.push_back(bulletOfColour(4));
    EXPECT_EQ(drawnAlone([&] { shot.draw(); }), colourFour);

    Game game;
    game.bulletManager->enemyShots->bullets.push_back(bulletOfColour(1));
    game.bulletManager->playerShots->bullets.push_back(bulletOfColour(4));
    EXPECT_EQ(drawnAlone([&] { game.bulletManager->draw(); }), colourOne);
}

TEST_F(DrawingTest, AListsOwnUpdateMovesWithoutAGridAndDropsTheDead) {
    Shot shot;
    for (int tag = 0; tag < 4; ++tag) {
        auto bullet = std::make_shared<Bullet>(tag < 2 ? -900.0f : 640.0f, 480.0f, 0.0f, 2.0f, 0, 0, tag, -1);
        bullet->age = 59;
        shot.bullets.push_back(bullet);
    }
    EXPECT_TRUE(shot.update());
    ASSERT_EQ(shot.bullets.size(), 2u);
    EXPECT_EQ(shot.bullets.front()->tag, 2);
    EXPECT_EQ(shot.bullets.back()->tag, 3);
    EXPECT_FLOAT_EQ(shot.bullets.front()->x, 642.0f);
    EXPECT_EQ(shot.frame, 1);
}
