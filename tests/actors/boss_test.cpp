/*
 * Checks Boss as an actor: its entry glide, the switch to Fighting with 1800 HP on the 141st
 * update, and phase changes when HP reaches 0. It also checks the pattern drawn for each phase,
 * EnemyManager passing calls to its boss, and the HP ring as drawn into the back buffer. Positions
 * are compared with exact floats, and the random source is seeded wherever a draw matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/actor_fixtures.h"
#include "app/new_image.h"
#include "game/boss.h"
#include "game/enemy_manager.h"
#include "platform/graphics.h"
#include "platform/kit.h"
#include "platform/system.h"

using actortest::channel;
using actortest::pixelAt;

TEST(BossTest, StartsItsEntryAboveTheField) {
    Boss boss(640.0f, -100.0f);
    EXPECT_EQ(boss.phase, 0);
    EXPECT_EQ(boss.pattern, 0);
    EXPECT_EQ(boss.state, BossState::Intro);
    EXPECT_EQ(boss.hp, 0);
    EXPECT_EQ(boss.maxHp, 0);
    EXPECT_EQ(boss.radius, 212.0f);
    EXPECT_EQ(boss.width, actortest::kBossPictureSize);
    EXPECT_EQ(boss.getImageElement(), NewImage::getInstance().boss);
    EXPECT_EQ(boss.getAngle(), 0.0f);

    boss.update();
    EXPECT_EQ(boss.x, 640.0f);
    // The first update is at t = 0 and leaves the boss where it was built; the second one moves
    // it.
    EXPECT_EQ(boss.y, -100.0f);  // t = 0
    boss.update();
    EXPECT_EQ(boss.y, -90.083336f);
}

TEST(BossTest, GlideStopsJustShortOfThePost) {
    Boss boss(1000.0f, -100.0f);
    // After 59 updates the boss is still gliding; the 60th ends the glide.
    for (int i = 0; i < 59; ++i) boss.update();
    EXPECT_EQ(boss.gliding, 1);
    boss.update();
    EXPECT_EQ(boss.gliding, 0);
    // The glide stops a little short of (640, 200) and the boss then stays put.
    EXPECT_FLOAT_EQ(boss.y, 199.91666f);
    EXPECT_FLOAT_EQ(boss.x, 640.1f);
    const float x = boss.x;
    const float y = boss.y;
    boss.update();
    EXPECT_EQ(boss.x, x);
    EXPECT_EQ(boss.y, y);
}

TEST(BossTest, FightsAfterExactly141Updates) {
    Boss boss;
    for (int i = 0; i < 140; ++i) boss.update();
    EXPECT_EQ(boss.state, BossState::Intro);
    EXPECT_EQ(boss.hp, 0);
    boss.update();
    EXPECT_EQ(boss.state, BossState::Fighting);
    EXPECT_EQ(boss.hp, 1800);
    EXPECT_EQ(boss.maxHp, 1800);
    EXPECT_EQ(boss.stateTimer, 0);
}

TEST(BossTest, HitsDuringTheEntryStillLeaveAFullFight) {
    Boss boss;
    boss.update();
    // HP during the entry is overwritten when the fight begins.
    boss.hp -= 2;  // a shot during the entry
    EXPECT_EQ(boss.hp, -2);
    for (int i = 0; i < 140; ++i) boss.update();
    EXPECT_EQ(boss.state, BossState::Fighting);
    EXPECT_EQ(boss.hp, 1800);
}

TEST(BossTest, NineHundredHitsEndThePhase) {
    platform::seedRandom(7);
    Boss boss;
    for (int i = 0; i < 141; ++i) boss.update();
    // 899 hits of 2 take 1798, leaving 2, so this update keeps phase 0; the next hit brings HP to
    // exactly 0.
    for (int hit = 0; hit < 899; ++hit) boss.hp -= 2;
    boss.update();
    EXPECT_EQ(boss.phase, 0);
    boss.hp -= 2;
    EXPECT_EQ(boss.hp, 0);
    boss.update();
    EXPECT_EQ(boss.phase, 1);
    EXPECT_EQ(boss.state, BossState::Intro);
    EXPECT_GE(boss.pattern, 0);
    EXPECT_LE(boss.pattern, 2);
    // The update that changed the phase already counted the new entry.
    EXPECT_EQ(boss.stateTimer, 1);
    EXPECT_EQ(boss.frame, 1);
}

TEST(BossTest, PatternOfEachPhase) {
    // phase, {pattern for draws 0, 1, 2}
    struct Case {
        int phase;
        int patterns[3];
    };
    const Case cases[] = {
        {0, {0, 0, 0}}, {1, {0, 1, 2}}, {2, {0, 1, 2}}, {3, {0, 1, 2}}, {4, {1, 2, 3}},
        {5, {2, 3, 4}}, {6, {3, 4, 5}}, {7, {4, 5, 6}}, {8, {4, 5, 6}}, {9, {6, 6, 6}},
    };
    // Each phase is checked against its row of the table, one column for each random draw.
    for (const Case& c : cases)
        for (int r = 0; r < 3; ++r) EXPECT_EQ(patternForPhase(c.phase, r, 8), c.patterns[r]) << c.phase;
    EXPECT_EQ(patternForPhase(10, 1, 6), 6);  // past the last phase the pattern stays
}

TEST(BossTest, PhasesDrawTheirPatternFromTheRandomSource) {
    std::set<int> seenInPhase4;
    for (uint32_t seed = 0; seed < 60; ++seed) {
        platform::seedRandom(seed);
        // Re-seeding reproduces the draw that nextPhase makes; phase 4's pattern is 1 plus that
        // draw, and the 60 seeds cover draws 0, 1 and 2.
        const int first = platform::randomInt(2);
        platform::seedRandom(seed);
        Boss boss;  // phase 0 draws nothing
        boss.phase = 3;
        boss.nextPhase(true);
        EXPECT_EQ(boss.phase, 4);
        EXPECT_EQ(boss.pattern, 1 + first);
        EXPECT_NE(boss.pattern, 0);
        seenInPhase4.insert(boss.pattern);
        // From phase 8 onwards every draw gives pattern 6, and phase 10 keeps it.
        boss.phase = 8;
        boss.nextPhase(true);
        EXPECT_EQ(boss.pattern, 6);
        boss.nextPhase(true);
        EXPECT_EQ(boss.phase, 10);
        EXPECT_EQ(boss.pattern, 6);
    }
    EXPECT_EQ(seenInPhase4, (std::set<int>{1, 2, 3}));
}

TEST(BossTest, TenFightsWonEndInPhase10) {
    Boss boss;
    for (int fight = 0; fight < 10; ++fight) {
        while (boss.state != BossState::Fighting) boss.update();
        boss.hp = 0;
        boss.update();
    }
    EXPECT_EQ(boss.phase, 10);
    EXPECT_EQ(boss.state, BossState::Intro);
}

TEST(EnemyManagerTest, ForwardsToItsBoss) {
    EnemyManager empty;
    // A manager without a boss still returns true from update, and draw runs.
    EXPECT_TRUE(empty.update());
    empty.draw();

    EnemyManager enemies;
    enemies.boss = std::make_shared<Boss>(640.0f, -100.0f);
    enemies.update();
    enemies.update();
    EXPECT_EQ(enemies.boss->y, -90.083336f);
    // frame counts updates: 2 after two calls.
    EXPECT_EQ(enemies.boss->frame, 2);
}

// The HP ring is drawn about the boss: the faint ring (alpha 32) under a
// solid arc running clockwise from 12 o'clock.
class BossDrawTest : public ::testing::Test {
protected:
    static constexpr int kCx = 400;
    static constexpr int kCy = 400;
    // Inside the ring picture, right of and above the centre, clear of the
    // boss picture (which covers 10 pixels either side).
    static constexpr int kUpperRightX = kCx + 30;
    static constexpr int kUpperRightY = kCy - 30;
    static constexpr int kLowerLeftX = kCx - 30;
    static constexpr int kLowerLeftY = kCy + 30;

    // Clears the screen and draws a boss at (kCx, kCy) with no blending, so the pixels read back
    // are what the draw left.
    void drawWith(int hp, int maxHp) {
        platform::clearScreen();
        platform::setBlendMode(platform::BlendNone, 0);
        Boss boss(kCx, kCy);
        boss.hp = hp;
        boss.maxHp = maxHp;
        boss.draw();
    }
    // Green sits in bits 8..15 of 0xAARRGGBB.
    int green(int x, int y) { return channel(pixelAt(x, y), 8); }
};

TEST_F(BossDrawTest, FullHpDrawsTheWholeRing) {
    drawWith(1800, 1800);
    EXPECT_EQ(green(kUpperRightX, kUpperRightY), 255);
    EXPECT_EQ(green(kLowerLeftX, kLowerLeftY), 255);
    EXPECT_EQ(pixelAt(kCx, kCy), actortest::kBossCore);  // the boss on top
}

TEST_F(BossDrawTest, QuarterHpFillsTheUpperRightQuarter) {
    drawWith(450, 1800);
    EXPECT_EQ(green(kUpperRightX, kUpperRightY), 255);
    // 450 / 1800 fills a quarter, so the lower left shows only the faint ring, green about 32.
    EXPECT_NEAR(green(kLowerLeftX, kLowerLeftY), 32, 2);
}

TEST_F(BossDrawTest, LessThanOnePercentShowsTheFaintRingOnly) {
    // 17 / (1800 / 100) = 17 / 18 rounds to 0 percent, so no arc is drawn. At 0 or negative HP,
    // green reads 0 at this point.
    drawWith(17, 1800);
    EXPECT_NEAR(green(kUpperRightX, kUpperRightY), 32, 2);
    drawWith(0, 1800);
    EXPECT_EQ(green(kUpperRightX, kUpperRightY), 0);
    drawWith(-2, 1800);
    EXPECT_EQ(green(kUpperRightX, kUpperRightY), 0);
}

TEST_F(BossDrawTest, AMaximumBelow100DrawsNoArc) {
    // hp / (maxHp / 100) would divide by 0.
    drawWith(40, 50);
    EXPECT_NEAR(green(kUpperRightX, kUpperRightY), 32, 2);
    EXPECT_EQ(pixelAt(kCx, kCy), actortest::kBossCore);
}
