// The launcher: five seeds fan out from the boss and come to rest; firing
// bands plant launchers on their seeds, and each launcher streams 20 bullets
// at the ship.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/new_image_bullet.h"
#include "patterns_support.h"

using namespace patterntest;

namespace {

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kitStarted()); }
};

constexpr int kLauncherTag = 10;
constexpr int kStreamTag = 11;

std::vector<Bullet*> withTag(Fight& fight, int tag) {
    std::vector<Bullet*> found;
    for (Bullet* b : fight.bullets()) {
        if (b->tag == tag) found.push_back(b);
    }
    return found;
}

// Runs fighting frames until the list's frame counter reaches `frame`, no
// band firing.
void runQuietTo(Fight& fight, int frame) {
    fight.silence();
    while (fight.enemyShots->frame < frame) fight.frame(patternLauncher);
}

TEST_F(LauncherTest, SeedsLeaveTheBossInAFanAtSpeedFour) {
    Fight fight;
    fight.placeShip(431.0f, 702.0f);
    const float aim = turns(640.0f, 200.0f, 431.0f, 702.0f);
    fight.silence();
    fight.call(patternLauncher);
    const std::vector<Bullet*> seeds = fight.bullets();
    ASSERT_EQ(seeds.size(), 5u);
    for (int h = 0; h < bandCount; ++h) {
        const Bullet& seed = *seeds[static_cast<std::size_t>(h)];
        SCOPED_TRACE(h);
        EXPECT_EQ(seed.angle, aim + (static_cast<float>(h) * 0.25f - 0.5f) * 0.8f);
        EXPECT_EQ(seed.speed, 4.0f);
        EXPECT_EQ(seed.x, 640.0f);
        EXPECT_EQ(seed.y, 200.0f);
        EXPECT_EQ(seed.tag, h);
        EXPECT_EQ(seed.colour, h);
        EXPECT_EQ(seed.sound, h);
        EXPECT_EQ(seed.kind, BulletKind::Small);
        EXPECT_EQ(seed.additive, 0);
        EXPECT_TRUE(drumPlaying(h));
    }
    EXPECT_NEAR(seeds[2]->angle, aim, 1e-7);
}

TEST_F(LauncherTest, SeedsSlowDownInStepsAndRestTwoHundredPixelsOut) {
    Fight fight;
    const struct {
        int frame;
        float speed;
    } steps[] = {{0, 4.0f}, {19, 4.0f}, {20, 3.0f}, {40, 2.0f}, {60, 1.0f}, {79, 1.0f}, {80, 0.0f}, {200, 0.0f}};
    for (const auto& step : steps) {
        // The speed after the call of that frame.
        runQuietTo(fight, step.frame);
        fight.frame(patternLauncher);
        for (Bullet* seed : fight.bullets()) {
            EXPECT_EQ(seed->speed, step.speed) << "frame " << step.frame;
            EXPECT_FALSE(std::signbit(seed->speed));
        }
    }
    ASSERT_EQ(fight.count(), 5);
    for (Bullet* seed : fight.bullets()) {
        EXPECT_NEAR(std::hypot(seed->x - 640.0f, seed->y - 200.0f), 200.0, 0.01) << seed->tag;
    }
}

TEST_F(LauncherTest, NoLauncherBeforeTheSeedsRest) {
    Fight fight;
    fight.fireAllBands();
    while (fight.enemyShots->frame < 80) fight.frame(patternLauncher);
    EXPECT_EQ(fight.count(), 5);
    // On frame 80 the seeds stop in the same call, and every band plants.
    fight.frame(patternLauncher);
    const std::vector<Bullet*> launchers = withTag(fight, kLauncherTag);
    ASSERT_EQ(launchers.size(), 5u);
    for (int b = 0; b < bandCount; ++b) EXPECT_EQ(launchers[static_cast<std::size_t>(b)]->colour, b);
    EXPECT_EQ(withTag(fight, kStreamTag).size(), 5u);
}

TEST_F(LauncherTest, ALauncherStreamsTwentyBulletsInOneDirection) {
    Fight fight;
    runQuietTo(fight, 80);
    Bullet* seed = withTag(fight, 2).front();
    const float seedX = seed->x;
    const float seedY = seed->y;
    fight.placeShip(300.0f, 800.0f);
    const float direction = turns(seedX, seedY, 300.0f, 800.0f);
    fight.fireBands({2});
    fight.call(patternLauncher);
    const std::vector<Bullet*> launchers = withTag(fight, kLauncherTag);
    ASSERT_EQ(launchers.size(), 1u);
    const Bullet& launcher = *launchers.front();
    EXPECT_EQ(launcher.x, seedX);
    EXPECT_EQ(launcher.y, seedY);
    EXPECT_EQ(launcher.angle, direction);
    EXPECT_EQ(launcher.speed, 0.0f);
    EXPECT_EQ(launcher.kind, BulletKind::Small);
    EXPECT_EQ(launcher.colour, 2);
    EXPECT_EQ(launcher.sound, 2);
    // The seed is left as it was and can plant again.
    EXPECT_EQ(seed->tag, 2);
    EXPECT_EQ(seed->speed, 0.0f);

    // The rest of the frame, then the ship moves away; the stream keeps the
    // direction it had when the launcher was planted.
    auto& list = fight.enemyShots->bullets;
    for (auto it = list.begin(); it != list.end();) it = (*it)->updateInGrid(fight.grid) ? std::next(it) : list.erase(it);
    ++fight.enemyShots->frame;
    fight.silence();
    fight.placeShip(1000.0f, 900.0f);
    while (fight.enemyShots->frame < 100) fight.frame(patternLauncher);
    EXPECT_EQ(withTag(fight, kLauncherTag).size(), 1u);
    fight.frame(patternLauncher);  // age 20: removed before a 21st bullet
    EXPECT_TRUE(withTag(fight, kLauncherTag).empty());
    for (int extra = 0; extra < 10; ++extra) fight.frame(patternLauncher);

    const std::vector<Bullet*> stream = withTag(fight, kStreamTag);
    ASSERT_EQ(stream.size(), 20u);
    const float streamAngle = static_cast<float>(static_cast<double>(static_cast<float>(direction + 0.25)) - 0.25);
    for (const Bullet* b : stream) {
        EXPECT_EQ(b->angle, streamAngle);
        EXPECT_EQ(b->speed, 6.0f);
        EXPECT_EQ(b->kind, BulletKind::Small);
        EXPECT_EQ(b->colour, 2);
        EXPECT_EQ(b->sound, -1);
        EXPECT_EQ(b->additive, 1);
    }
    // One a frame, on frames 80 to 99: after frame 110 the ages run 31 down
    // to 12.
    for (std::size_t i = 0; i < stream.size(); ++i) EXPECT_EQ(stream[i]->age, 31 - static_cast<int>(i));
}

TEST_F(LauncherTest, ABandFiringEveryFrameKeepsTwentyLaunchersStreaming) {
    Fight fight;
    runQuietTo(fight, 80);
    fight.fireBands({4});
    int streamsBefore = 0;
    for (int f = 80; f < 130; ++f) {
        fight.frame(patternLauncher);
        const int launchers = static_cast<int>(withTag(fight, kLauncherTag).size());
        const int streams = static_cast<int>(withTag(fight, kStreamTag).size());
        // From frame 100 on the oldest launcher goes as a new one comes; the
        // removal does not stop the walk from reaching the newer ones.
        EXPECT_EQ(launchers, std::min(f - 79, 20)) << f;
        EXPECT_EQ(streams - streamsBefore, std::min(f - 79, 20)) << f;
        streamsBefore = streams;
    }
    // Frames 100 and 120 slowed the seeds again, never the launchers or
    // their streams.
    for (const Bullet* b : withTag(fight, kLauncherTag)) EXPECT_EQ(b->speed, 0.0f);
    for (const Bullet* b : withTag(fight, kStreamTag)) EXPECT_EQ(b->speed, 6.0f);
}

TEST_F(LauncherTest, TheOldestRestingBulletOfTheBandServes) {
    Fight fight;
    runQuietTo(fight, 81);
    Bullet* seed = withTag(fight, 1).front();
    // A second resting bullet of band 1 behind the seed.
    fight.enemyShots->bullets.push_back(std::make_shared<Bullet>(100.0f, 100.0f, 0.0f, 0.0f, 0, 1, 1, -1));
    fight.fireBands({1});
    fight.call(patternLauncher);
    const std::vector<Bullet*> launchers = withTag(fight, kLauncherTag);
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers.front()->x, seed->x);
    EXPECT_EQ(launchers.front()->y, seed->y);
}

TEST_F(LauncherTest, ABandWhoseSeedIsGonePlantsNothing) {
    Fight fight;
    runQuietTo(fight, 80);
    auto& list = fight.enemyShots->bullets;
    for (auto it = list.begin(); it != list.end();) it = (*it)->tag == 1 ? list.erase(it) : std::next(it);
    fight.fireBands({1, 3});
    fight.frame(patternLauncher);
    const std::vector<Bullet*> launchers = withTag(fight, kLauncherTag);
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers.front()->colour, 3);
}

TEST_F(LauncherTest, AListKeptFromThePreviousPhaseHasNoSeeds) {
    // Its frame counter is already past 0, so no seed is ever made and the
    // bands fire without effect for the whole phase.
    Fight fight;
    fight.enemyShots->frame = 37;
    fight.fireAllBands();
    for (int f = 0; f < 200; ++f) fight.frame(patternLauncher);
    EXPECT_EQ(fight.count(), 0);
}

}  // namespace
