// Burst: big bullets that burst into six near the ship. Stones: a moon every
// 200 frames that turns once towards the ship, and stones dropped around the
// boss that are launched at the ship one per frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/new_image_bullet.h"
#include "platform/system.h"
#include "patterns_support.h"

using namespace patterntest;

namespace {

class BurstStonesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kitStarted()); }
};

float widened(float aim, float bracket, double width) {
    return static_cast<float>(static_cast<double>(aim) + static_cast<double>(bracket) * width);
}

float nextBracket() { return static_cast<float>(platform::randomInt(1000000)) / 1000000.0f - 0.5f; }

std::vector<Bullet*> ofKind(Fight& fight, int kind) {
    std::vector<Bullet*> found;
    for (Bullet* b : fight.bullets()) {
        if (b->kind == kind) found.push_back(b);
    }
    return found;
}

// A big bullet put into the list by hand, as if made on an earlier frame.
Bullet& addBig(Fight& fight, float x, float y, float angle) {
    fight.enemyShots->bullets.push_back(std::make_shared<Bullet>(x, y, angle, 3.0f, BulletKind::Tama, 2, 0, -1));
    return *fight.enemyShots->bullets.back();
}

void expectBurstAt(const std::vector<Bullet*>& six, float x, float y, float aim) {
    ASSERT_EQ(six.size(), 6u);
    for (int e = 0; e < 6; ++e) {
        const Bullet& b = *six[static_cast<std::size_t>(e)];
        SCOPED_TRACE(e);
        EXPECT_EQ(b.angle, (static_cast<float>(e) / 5.0f - 0.5f) * 0.8333333f + aim);
        EXPECT_EQ(b.x, x);
        EXPECT_EQ(b.y, y);
        EXPECT_EQ(b.speed, 2.0f);
        EXPECT_EQ(b.kind, BulletKind::Small);
        EXPECT_EQ(b.colour, 0);
        EXPECT_EQ(b.tag, 1);
        EXPECT_EQ(b.sound, -1);
    }
}

TEST_F(BurstStonesTest, EachFiringBandSendsOneBigBullet) {
    Fight fight;
    fight.placeShip(431.0f, 802.0f);
    const float aim = turns(640.0f, 200.0f, 431.0f, 802.0f);
    fight.fireAllBands();
    platform::seedRandom(31337);
    fight.call(patternBurst);
    const std::vector<Bullet*> bigs = fight.bullets();
    ASSERT_EQ(bigs.size(), 5u);
    platform::seedRandom(31337);
    for (int b = 0; b < bandCount; ++b) {
        const Bullet& big = *bigs[static_cast<std::size_t>(b)];
        SCOPED_TRACE(b);
        EXPECT_EQ(big.angle, widened(aim, nextBracket(), 0.4));
        EXPECT_EQ(big.speed, 3.0f);
        EXPECT_EQ(big.kind, BulletKind::Tama);
        EXPECT_EQ(big.colour, b);
        EXPECT_EQ(big.sound, b);
        EXPECT_EQ(big.tag, 0);
        EXPECT_EQ(big.x, 640.0f);
        EXPECT_EQ(big.y, 200.0f);
    }
}

TEST_F(BurstStonesTest, ABigBulletNearTheShipBurstsInTheCallThatMadeIt) {
    Fight fight;
    fight.placeShip(700.0f, 300.0f);
    const float aim = turns(640.0f, 200.0f, 700.0f, 300.0f);
    fight.fireBands({3});
    fight.call(patternBurst);
    EXPECT_TRUE(ofKind(fight, BulletKind::Tama).empty());
    // Colour 0 and silent, whatever the band of the big bullet.
    expectBurstAt(fight.bullets(), 640.0f, 200.0f, aim);
    EXPECT_TRUE(drumPlaying(3));
}

TEST_F(BurstStonesTest, BurstsWithinTwoHundredPixelsOnly) {
    const struct {
        float dx, dy;
        bool bursts;
    } cases[] = {
        {0.0f, 200.0f, false},        {120.0f, 160.0f, false},  {-200.0f, 0.0f, false},
        {0.0f, 199.99998f, true},     {119.99f, 160.0f, true},  {0.0f, 0.0f, true},
        {0.0f, 200.00002f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Fight fight;
        // At the origin, so the differences are the offsets exactly.
        fight.placeShip(c.dx, c.dy);
        addBig(fight, 0.0f, 0.0f, 0.0f);
        fight.silence();
        fight.call(patternBurst);
        EXPECT_EQ(fight.count(), c.bursts ? 6 : 1);
    }
}

TEST_F(BurstStonesTest, EveryBigBulletNearTheShipBurstsTurnedByTheBossAim) {
    Fight fight;
    fight.placeShip(300.0f, 700.0f);
    const float aim = turns(640.0f, 200.0f, 300.0f, 700.0f);
    addBig(fight, 350.0f, 650.0f, 0.9f);  // near, flying away
    addBig(fight, 900.0f, 300.0f, 0.3f);  // far
    addBig(fight, 260.0f, 720.0f, 0.1f);  // near
    fight.silence();
    fight.call(patternBurst);
    const std::vector<Bullet*> all = fight.bullets();
    ASSERT_EQ(all.size(), 13u);
    EXPECT_EQ(all[0]->kind, BulletKind::Tama);
    EXPECT_EQ(all[0]->x, 900.0f);
    expectBurstAt({all.begin() + 1, all.begin() + 7}, 350.0f, 650.0f, aim);
    expectBurstAt({all.begin() + 7, all.end()}, 260.0f, 720.0f, aim);
}

TEST_F(BurstStonesTest, BurstTestUsesThePositionBeforeTheMove) {
    Fight fight;
    fight.placeShip(600.0f, 500.0f);
    // 201 px away, flying straight at the ship at 3 px per frame.
    addBig(fight, 600.0f, 299.0f, 0.25f);
    fight.silence();
    fight.frame(patternBurst);
    ASSERT_EQ(fight.count(), 1);
    EXPECT_EQ(fight.bullets()[0]->y, 302.0f);
    fight.frame(patternBurst);
    EXPECT_EQ(fight.count(), 6);
}

TEST_F(BurstStonesTest, AMoonLeavesOnFrameZeroAndEveryTwoHundredFrames) {
    Fight fight;
    fight.placeShip(431.0f, 802.0f);
    const float aim = turns(640.0f, 200.0f, 431.0f, 802.0f);
    fight.silence();
    platform::seedRandom(5);
    fight.call(patternStones);
    const std::vector<Bullet*> moons = fight.bullets();
    ASSERT_EQ(moons.size(), 1u);
    const Bullet& moon = *moons.front();
    platform::seedRandom(5);
    EXPECT_EQ(moon.angle, widened(aim, nextBracket(), 0.5));
    EXPECT_EQ(moon.speed, 5.0f);
    EXPECT_EQ(moon.kind, BulletKind::Moon);
    EXPECT_EQ(moon.colour, 0);
    EXPECT_EQ(moon.tag, 0);
    EXPECT_EQ(moon.sound, -1);
    EXPECT_EQ(moon.spin, 1);
    EXPECT_EQ(moon.additive, 1);

    // A list kept from the previous phase makes its moons when its own
    // counter reaches a multiple of 200.
    Fight kept;
    kept.silence();
    kept.enemyShots->frame = 37;
    int moonsMade = 0;
    for (int f = 37; f <= 400; ++f) {
        const int before = static_cast<int>(ofKind(kept, BulletKind::Moon).size());
        kept.call(patternStones);
        const int made = static_cast<int>(ofKind(kept, BulletKind::Moon).size()) - before;
        EXPECT_EQ(made, (f % 200 == 0) ? 1 : 0) << f;
        moonsMade += made;
        auto& list = kept.enemyShots->bullets;
        for (auto it = list.begin(); it != list.end();) it = (*it)->updateInGrid(kept.grid) ? std::next(it) : list.erase(it);
        ++kept.enemyShots->frame;
    }
    EXPECT_EQ(moonsMade, 2);
}

TEST_F(BurstStonesTest, TheMoonTurnsTowardsTheShipAtAgeEightyOneOnce) {
    Fight fight;
    fight.silence();
    platform::seedRandom(11);
    fight.frame(patternStones);
    Bullet* moon = fight.bullets().front();
    const float firstAngle = moon->angle;
    while (fight.enemyShots->frame < 81) {
        fight.frame(patternStones);
        EXPECT_EQ(moon->angle, firstAngle);
        EXPECT_EQ(moon->tag, 0);
    }
    ASSERT_EQ(moon->age, 81);
    fight.placeShip(200.0f, 900.0f);
    const float towards = turns(moon->x, moon->y, 200.0f, 900.0f);
    fight.call(patternStones);
    EXPECT_EQ(moon->angle, towards);
    EXPECT_EQ(moon->tag, 1);
    EXPECT_EQ(moon->speed, 5.0f);
    // Never again, wherever the ship goes.
    fight.placeShip(1200.0f, 100.0f);
    fight.call(patternStones);
    EXPECT_EQ(moon->angle, towards);
}

TEST_F(BurstStonesTest, StonesAreDroppedAroundTheBoss) {
    Fight fight;
    fight.placeBoss(100.0f, 30.0f);
    fight.fireAllBands();
    platform::seedRandom(2024);
    fight.call(patternStones);
    const std::vector<Bullet*> stones = ofKind(fight, BulletKind::SparkSmall);
    ASSERT_EQ(stones.size(), 5u);
    platform::seedRandom(2024);
    platform::randomInt(1000000);  // the moon of frame 0 draws first
    for (int b = 0; b < bandCount; ++b) {
        const Bullet& stone = *stones[static_cast<std::size_t>(b)];
        SCOPED_TRACE(b);
        const int r1 = platform::randomInt(100);
        const int r2 = platform::randomInt(1200);
        // Not held inside the field.
        EXPECT_EQ(stone.x, 100.0f + static_cast<float>(600 - r2));
        EXPECT_EQ(stone.y, 30.0f + static_cast<float>(50 - r1));
        EXPECT_EQ(stone.angle, 0.0f);
        EXPECT_EQ(stone.speed, 0.0f);
        EXPECT_EQ(stone.colour, b);
        EXPECT_EQ(stone.sound, b);
        EXPECT_EQ(stone.tag, 0);
    }
}

TEST_F(BurstStonesTest, StonesAreLaunchedOldestFirstOnePerFrameNeverBeforeAgeThirtyOne) {
    Fight fight;
    fight.enemyShots->frame = 1;  // no moon in the way
    fight.fireBands({0, 2, 4});
    fight.frame(patternStones);
    fight.fireBands({1});
    fight.frame(patternStones);
    fight.silence();
    // Creation order: bands 0, 2, 4 on the first frame, band 1 on the next.
    const std::vector<Bullet*> stones = fight.bullets();
    ASSERT_EQ(stones.size(), 4u);
    const int order[] = {0, 2, 4, 1};
    // The first waits its 31 frames, the others queue behind it.
    const int launchAge[] = {31, 32, 33, 33};
    std::size_t launched = 0;
    for (int f = 2; f < 40; ++f) {
        const float shipX = 300.0f + 20.0f * static_cast<float>(f);
        fight.placeShip(shipX, 800.0f);
        float towards = 0.0f;
        Bullet* next = launched < stones.size() ? stones[launched] : nullptr;
        if (next) towards = turns(next->x, next->y, shipX, 800.0f);
        const int nextAge = next ? next->age : 0;
        fight.call(patternStones);
        if (next && nextAge > 30) {
            EXPECT_EQ(nextAge, launchAge[launched]) << "stone " << launched;
            EXPECT_EQ(next->colour, order[launched]);
            EXPECT_EQ(next->speed, 6.0f);
            EXPECT_EQ(next->angle, towards);
            EXPECT_EQ(next->drawAngle, 0.25f);
            ++launched;
        }
        for (std::size_t i = launched; i < stones.size(); ++i) EXPECT_EQ(stones[i]->speed, 0.0f) << f;
        auto& list = fight.enemyShots->bullets;
        for (auto it = list.begin(); it != list.end();) it = (*it)->updateInGrid(fight.grid) ? std::next(it) : list.erase(it);
        ++fight.enemyShots->frame;
    }
    EXPECT_EQ(launched, stones.size());
}

// A bullet that the pattern turns flies its new way from the frame of the
// turn on: a stone launched from rest and a moon turned in flight, each
// followed for a few steps, head straight for where the ship was.
TEST_F(BurstStonesTest, TurnedBulletsFlyAtTheShipFromTheTurnOn) {
    const struct {
        const char* what;
        int kind;
        int firstFrame;  // of the boss's list: 0 makes a moon, 1 none
        bool dropStone;  // band 2 fires on the first frame
        float shipX, shipY;  // where the ship stands for the turn
        float speed;
    } cases[] = {
        {"stone", BulletKind::SparkSmall, 1, true, 200.0f, 900.0f, 6.0f},
        {"moon", BulletKind::Moon, 0, false, 1200.0f, 100.0f, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fight fight;
        platform::seedRandom(7);
        fight.enemyShots->frame = c.firstFrame;
        if (c.dropStone) fight.fireBands({2});
        else fight.silence();
        fight.frame(patternStones);
        fight.silence();
        const std::vector<Bullet*> made = ofKind(fight, c.kind);
        ASSERT_EQ(made.size(), 1u);
        Bullet& bullet = *made.front();
        fight.placeShip(c.shipX, c.shipY);

        float fromX = 0.0f, fromY = 0.0f, before = 0.0f;
        int frames = 0;
        for (; frames < 150; ++frames) {
            before = bullet.angle;
            fromX = bullet.x;
            fromY = bullet.y;
            fight.frame(patternStones);
            if (bullet.angle != before) break;
        }
        ASSERT_LT(frames, 150) << "never turned";
        // A real turn, well away from the way it went before.
        ASSERT_GT(std::fabs(std::remainder(bullet.angle - before, 1.0f)), 0.05f);
        ASSERT_EQ(bullet.speed, c.speed);
        // The frame of the turn moved it once; three more frames.
        for (int i = 0; i < 3; ++i) fight.frame(patternStones);
        const double dx = c.shipX - fromX, dy = c.shipY - fromY;
        const double reach = 4.0 * c.speed / std::hypot(dx, dy);
        EXPECT_NEAR(bullet.x, fromX + dx * reach, 0.01);
        EXPECT_NEAR(bullet.y, fromY + dy * reach, 0.01);
    }
}

}  // namespace
