// The player's volleys: every third frame of the player's list while Z is
// held, spread or focused by Shift on that very frame, none while the ship
// respawns; the shot sound.
#include <gtest/gtest.h>

#include <vector>

#include "app/sound.h"
#include "game/bullet.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "shots_support.h"

namespace {

using shotstest::Game;
namespace key = platform::key;

// Frames (from 0) in which a volley of four shots left the ship.
std::vector<int> volleyFrames(Game& game, int zFrom, int frames) {
    std::vector<int> fired;
    for (int f = 0; f < frames; ++f) {
        const std::size_t before = game.bulletManager->playerShots->bullets.size();
        if (f >= zFrom) {
            game.frame({key::Z});
        } else {
            game.frame({});
        }
        const std::size_t after = game.bulletManager->playerShots->bullets.size();
        if (after != before) {
            EXPECT_EQ(after - before, 4u) << "frame " << f;
            fired.push_back(f);
        }
    }
    return fired;
}

class VolleyTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_UNLESS_KIT();
        platform::stopSound(Sound::getInstance().shot);
    }
};

}  // namespace

TEST_F(VolleyTest, EveryThirdFrameOfThePlayersList) {
    struct Case {
        int zFrom;
        std::vector<int> volleys;
    };
    const Case cases[] = {
        {0, {0, 3, 6, 9}},
        {3, {3, 6, 9}},
        {4, {6, 9}},  // pressed between two volleys: the next multiple of 3
        {5, {6, 9}},
        {11, {}},
    };
    for (const Case& c : cases) {
        Game game;
        EXPECT_EQ(volleyFrames(game, c.zFrom, 11), c.volleys) << "Z from frame " << c.zFrom;
        // The list counts every frame of play, firing or not.
        EXPECT_EQ(game.bulletManager->playerShots->frame, 11);
    }
}

TEST_F(VolleyTest, ShotsFlyStraightUpAndMoveInTheirFirstFrame) {
    Game game;
    game.frame({key::Z});
    const auto& shots = game.bulletManager->playerShots->bullets;
    ASSERT_EQ(shots.size(), 4u);
    for (const auto& shot : shots) {
        EXPECT_FLOAT_EQ(shot->angle, 0.75f);
        EXPECT_FLOAT_EQ(shot->speed, 20.0f);
        EXPECT_EQ(shot->kind, 0);
        EXPECT_EQ(shot->colour, 0);
        EXPECT_EQ(shot->tag, 0);
        EXPECT_EQ(shot->sound, -1);
        EXPECT_EQ(shot->age, 1);
    }
    EXPECT_NEAR(shots.front()->y, 768.0f - 30.0f - 20.0f, 1e-3);
    // Nothing of the boss's runs while it glides in.
    EXPECT_TRUE(game.bulletManager->enemyShots->bullets.empty());
    EXPECT_EQ(game.bulletManager->enemyShots->frame, 0);
}

TEST_F(VolleyTest, OffsetsOfTheTwoForms) {
    struct Case {
        void (*fire)(Player&, Shot&);
        float dx[4];
        float dy[4];
    };
    const Case cases[] = {
        {fireSpreadVolley, {-10, 10, -30, 30}, {-30, -30, -10, -10}},
        {fireFocusedVolley, {-3, 3, -10, 10}, {-15, -15, -5, -5}},
    };
    for (const Case& c : cases) {
        Game game;
        Player& player = *game.player;
        player.x = 100.25f;
        player.y = 500.5f;
        Shot shot;
        c.fire(player, shot);
        ASSERT_EQ(shot.bullets.size(), 4u);
        int k = 0;
        for (const auto& bullet : shot.bullets) {
            EXPECT_EQ(bullet->x, player.x + c.dx[k]) << "shot " << k;
            EXPECT_EQ(bullet->y, player.y + c.dy[k]) << "shot " << k;
            EXPECT_EQ(bullet->age, 0);
            ++k;
        }
        // Off the third frame, nothing.
        for (int frame : {1, 2, 4}) {
            Shot idle;
            idle.frame = frame;
            c.fire(player, idle);
            EXPECT_TRUE(idle.bullets.empty()) << "frame " << frame;
        }
    }
}

TEST_F(VolleyTest, ShiftHeldOnTheVolleysOwnFrameChoosesTheForm) {
    Game game;
    const float x = game.player->x;
    // Shift on frame 1 only (no volley then), released by frame 3, held on 6.
    game.frame({key::Z});
    game.frame({key::Z, key::LeftShift});
    game.frame({key::Z});
    game.frame({key::Z});
    game.frame({key::Z});
    game.frame({key::Z});
    game.frame({key::Z, key::LeftShift});
    const auto& shots = game.bulletManager->playerShots->bullets;
    ASSERT_EQ(shots.size(), 12u);
    std::vector<float> firstDx;
    int i = 0;
    for (const auto& shot : shots) {
        if (i % 4 == 0) firstDx.push_back(shot->x - x);
        ++i;
    }
    ASSERT_EQ(firstDx.size(), 3u);
    EXPECT_NEAR(firstDx[0], -10.0f, 1e-3);
    EXPECT_NEAR(firstDx[1], -10.0f, 1e-3);
    EXPECT_NEAR(firstDx[2], -3.0f, 1e-3);
}

TEST_F(VolleyTest, NoVolleyAndNoSoundWhileRespawning) {
    Game game;
    game.player->respawning = 1;
    for (int f = 0; f < 7; ++f) game.frame({key::Z});
    EXPECT_TRUE(game.bulletManager->playerShots->bullets.empty());
    EXPECT_EQ(platform::isSoundPlaying(Sound::getInstance().shot), 0);
    // The list's counter runs on: control back on frame 7 gives no volley
    // until frame 9.
    game.player->respawning = 0;
    game.frame({key::Z});
    EXPECT_TRUE(game.bulletManager->playerShots->bullets.empty());
    game.frame({key::Z});
    game.frame({key::Z});
    EXPECT_EQ(game.bulletManager->playerShots->bullets.size(), 4u);
}

TEST_F(VolleyTest, ShotSoundStartsWithZHeldAndIsNotRestartedWhilePlaying) {
    const int shotSound = Sound::getInstance().shot;
    if (shotSound < 0) GTEST_SKIP() << "no shot sound in the data folder";
    Game game;
    // Frame 1 of the list has no volley, yet Z held starts the sound.
    game.frame({});
    EXPECT_EQ(platform::isSoundPlaying(shotSound), 0);
    game.frame({key::Z});
    EXPECT_TRUE(game.bulletManager->playerShots->bullets.empty());
    EXPECT_EQ(platform::isSoundPlaying(shotSound), 1);
    shotstest::advanceClock(10);
    const int64_t played = platform::soundPlayCursorBytes(shotSound);
    EXPECT_GT(played, 0);
    game.frame({key::Z});
    EXPECT_GE(platform::soundPlayCursorBytes(shotSound), played);
}
