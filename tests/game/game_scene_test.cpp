#include <gtest/gtest.h>

#include "game_test_support.h"
#include "platform/input.h"

namespace {

using namespace gametest;
namespace key = platform::key;

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        d = std::make_unique<driver::GameDriver>(options());
        d->startGame(kNoSong);
        untilBossFights(*d);
        ASSERT_NE(d->game(), nullptr);
    }
    GameScene& game() { return *d->game(); }

    std::unique_ptr<driver::GameDriver> d;
};

TEST(GameSceneStartTest, BossFightsAfterItsEntryAndTheFirstPictureIsDrawnBeforeAnyUpdate) {
    driver::GameDriver fresh(options());
    fresh.startGame(kNoSong);
    // Pushed and drawn: nothing has moved yet.
    GameScene& g = *fresh.game();
    EXPECT_EQ(g.state, GameState::Playing);
    EXPECT_EQ(boss(g).y, -100.0f);
    EXPECT_EQ(g.player->x, 640.0f);
    const int frames = fresh.runUntil([&] { return boss(g).state == BossState::Fighting; }, 400);
    EXPECT_EQ(frames, 141);
}

TEST_F(GameSceneTest, ShipIsHitByABulletAfterTheBulletMovedInTheSameFrame) {
    Player& ship = *game().player;
    ship.stock = 0;  // the last life
    // One step of 100 px to the right puts the bullet on the ship.
    enemyShots(game()).bullets.push_back(bulletAt(ship.x - 100.0f, ship.y, 0.0f, 100.0f));
    d->step();
    EXPECT_EQ(ship.stock, -1);
    EXPECT_EQ(ship.framesSinceHit, 0);
    EXPECT_TRUE(enemyShots(game()).bullets.empty());

    // The game goes on for 30 more frames, then the result shows.
    for (int i = 1; i <= 30; ++i) {
        d->step();
        ASSERT_EQ(game().state, GameState::Playing) << "frame " << i;
    }
    d->step();
    EXPECT_EQ(game().state, GameState::ShowingResult);
}

TEST_F(GameSceneTest, AtMostOneHitOnTheShipPerFrame) {
    Player& ship = *game().player;
    auto& bullets = enemyShots(game()).bullets;
    bullets.push_back(bulletAt(ship.x, ship.y));
    bullets.push_back(bulletAt(ship.x, ship.y));
    d->step();
    EXPECT_EQ(ship.stock, 1);
    EXPECT_EQ(bullets.size(), 1u);  // the other waits for the next frame
    d->step();
    EXPECT_EQ(ship.stock, 1);  // the ship has jumped out and is invincible
}

TEST_F(GameSceneTest, EveryShotOnTheBossIsHandledInItsFrameAndThePhaseMovesOnTheNext) {
    Boss& b = boss(game());
    b.hp = 6;
    const int phase = b.phase;
    for (int i = 0; i < 3; ++i) playerShots(game()).bullets.push_back(bulletAt(b.x, b.y));
    d->step();
    EXPECT_EQ(b.hp, 0);
    EXPECT_TRUE(playerShots(game()).bullets.empty());
    EXPECT_EQ(b.phase, phase);  // the state step of this frame ran before the hits
    EXPECT_EQ(b.state, BossState::Fighting);
    d->step();
    EXPECT_EQ(b.phase, phase + 1);
    EXPECT_EQ(b.state, BossState::Intro);
}

TEST_F(GameSceneTest, ClearingTheLastPhaseShowsTheResultInThatFrame) {
    Boss& b = boss(game());
    b.phase = 9;
    b.hp = 0;
    d->step();
    EXPECT_EQ(b.phase, 10);
    EXPECT_EQ(game().state, GameState::ShowingResult);
}

TEST_F(GameSceneTest, ResultIsLeftOnlyByAFreshPressOfZ) {
    // Z held through the end of the fight does not leave the panel.
    d->holdKeys({key::Z});
    d->step();
    game().state = GameState::ShowingResult;
    const auto frozen = d->digest();
    for (int i = 0; i < 5; ++i) d->step();
    ASSERT_NE(d->game(), nullptr);
    EXPECT_EQ(game().state, GameState::ShowingResult);
    EXPECT_EQ(game().result->counter, 5);
    // Nothing of the fight moves under the panel.
    auto now = d->digest();
    now.frame = frozen.frame;
    EXPECT_EQ(now.line(), frozen.line());

    d->holdKeys({});
    d->step();
    d->holdKeys({key::Z});
    d->step();
    ASSERT_NE(d->game(), nullptr);
    EXPECT_EQ(game().state, GameState::Leaving);
    EXPECT_EQ(game().result->counter, 7);  // counted in the frame of the press too

    d->step();
    EXPECT_EQ(d->game(), nullptr);
    EXPECT_EQ(d->runningScene(), SceneId::Title);
    EXPECT_EQ(d->looper().scenes.size(), 1u);
}

}  // namespace
