// The band thresholds of the boss's list: seeding from the peak trackers,
// waiting while a band is still measured, the adaptation every 30 fighting
// frames towards the pattern's target, the jump on overflow.
#include <gtest/gtest.h>

#include <memory>

#include "game/bullet.h"
#include "music/rise_tables.h"
#include "music/sound_wave.h"
#include "shots_support.h"

namespace {

using shotstest::Game;

class BandThresholdTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_UNLESS_KIT();
        game = std::make_unique<Game>();
    }
    void TearDown() override { game.reset(); }

    void adapt(Shot& shot) { shot.adaptBands(*game->musicManager, *game->enemyManager); }

    // `count` bullets of this frame (age 1) carrying `sound`.
    static void addNewBullets(Shot& shot, int sound, int count, int age = 1) {
        for (int i = 0; i < count; ++i) {
            auto bullet = std::make_shared<Bullet>(640.0f, 200.0f, 0.25f, 5.0f, 0, 0, 0, sound);
            bullet->age = age;
            shot.bullets.push_back(bullet);
        }
    }

    std::unique_ptr<Game> game;
};

}  // namespace

TEST_F(BandThresholdTest, TargetsFollowTheBossesPattern) {
    const int targets[10][bandCount] = {
        {3, 31, 31, 31, 31}, {7, 7, 7, 7, 7}, {32, 16, 8, 4, 3}, {5, 5, 5, 5, 5}, {1, 1, 1, 1, 1},
        {1, 1, 1, 1, 1},     {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1},   {1, 1, 1, 1, 1}, {3, 3, 3, 3, 3},
    };
    for (int pattern = 0; pattern < 10; ++pattern) {
        game->boss().pattern = pattern;
        for (int b = 0; b < bandCount; ++b) {
            EXPECT_EQ(bandTarget(*game->enemyManager, b), targets[pattern][b]) << pattern << ", " << b;
        }
    }
}

TEST_F(BandThresholdTest, FirstFightingFrameOfAGameWaitsInEveryBand) {
    SoundWave armsEveryTracker;
    Shot shot;
    adapt(shot);
    for (int b = 0; b < bandCount; ++b) EXPECT_EQ(shot.thresholds[b], -1) << "band " << b;
}

TEST_F(BandThresholdTest, SeedsFromTheLongestRunOnceNoEntryIsTracked) {
    // Band 0 flat, band 1 longest run 7, band 2 still tracked in its last
    // entry, band 3 one run of 2, band 4 tracked only outside every band.
    risePeak[1 * bandWidth + 10] = 3;
    risePeak[1 * bandWidth + 3275] = 7;
    risePeakActive[2 * bandWidth + 3275] = 1;
    risePeak[2 * bandWidth] = 9;
    risePeak[3 * bandWidth + 1] = 2;
    risePeakActive[spectrumSize - 1] = 1;
    risePeak[spectrumSize - 1] = 50;
    Shot shot;
    shot.frame = 1;           // no adaptation in these frames
    shot.thresholds[3] = -1;  // waiting is tested again at every call
    adapt(shot);
    const int expected[bandCount] = {0, 7, -1, 2, 0};
    const int armed[bandCount] = {1, 1, 0, 1, 1};
    for (int b = 0; b < bandCount; ++b) {
        EXPECT_EQ(shot.thresholds[b], expected[b]) << "band " << b;
        EXPECT_EQ(risePeakArm[b * bandWidth], armed[b]) << "band " << b;
        EXPECT_EQ(risePeakArm[b * bandWidth + bandWidth - 1], armed[b]) << "band " << b;
    }
    EXPECT_EQ(risePeakArm[spectrumSize - 1], 0);

    // A seed of 0 stays unset and is tried again: the next call, with band
    // 0's trackers followed to a run of 4, seeds it. Band 2 is measured once
    // its last entry is at rest; an armed band is not seeded again.
    risePeak[17] = 4;
    risePeakActive[2 * bandWidth + 3275] = 0;
    risePeak[1 * bandWidth + 10] = 30;
    shot.frame = 2;
    adapt(shot);
    EXPECT_EQ(shot.thresholds[0], 4);
    EXPECT_EQ(shot.thresholds[1], 7);
    EXPECT_EQ(shot.thresholds[2], 9);
}

TEST_F(BandThresholdTest, AdaptationAndOverflowUnderTheFan) {
    // Target 7 in every band; the adaptation runs when the frame counter is a
    // multiple of 30.
    game->boss().pattern = 1;
    struct Case {
        const char* what;
        int frame;
        int countBefore;  // left from earlier frames of the period
        int newBullets;   // this frame
        int threshold;
        int countAfter;
    };
    const Case cases[] = {
        {"no volley since the last adaptation", 30, 0, 0, 9, 0},
        {"one volley", 60, 0, 7, 11, 0},
        {"three volleys", 0, 14, 7, 11, 0},
        {"six short of the target", 30, 0, 6, 9, 0},
        {"three volleys between adaptations", 31, 14, 7, 10, 21},
        {"a fourth volley before the adaptation", 59, 21, 7, 15, 0},
        {"far over the target on an adaptation frame", 30, 50, 7, 11, 0},
    };
    for (const Case& c : cases) {
        Shot shot;
        shot.frame = c.frame;
        for (int b = 0; b < bandCount; ++b) shot.thresholds[b] = 10;
        shot.bandCounts[2] = c.countBefore;
        addNewBullets(shot, 2, c.newBullets);
        adapt(shot);
        EXPECT_EQ(shot.thresholds[2], c.threshold) << c.what;
        EXPECT_EQ(shot.bandCounts[2], c.countAfter) << c.what;
    }
}

TEST_F(BandThresholdTest, OnlyThisFramesBulletsOfTheFiveDrumsCount) {
    game->boss().pattern = 1;
    Shot shot;
    shot.frame = 1;
    for (int b = 0; b < bandCount; ++b) shot.thresholds[b] = 10;
    addNewBullets(shot, 0, 2);
    addNewBullets(shot, 4, 3);
    addNewBullets(shot, 1, 5, 2);  // made in an earlier frame
    addNewBullets(shot, 1, 5, 0);  // not moved yet
    addNewBullets(shot, -1, 4);    // the launchers' streams carry no drum
    addNewBullets(shot, 5, 4);     // the hit sound is no band
    adapt(shot);
    const int expected[bandCount] = {2, 0, 0, 0, 3};
    for (int b = 0; b < bandCount; ++b) EXPECT_EQ(shot.bandCounts[b], expected[b]) << "band " << b;
}

TEST_F(BandThresholdTest, RingBandZeroJumpsOnEveryVolley) {
    game->boss().pattern = 0;  // band 0 aims for 3, the others for 31
    Shot shot;
    shot.frame = 7;
    shot.thresholds[0] = 6;
    shot.thresholds[1] = 6;
    addNewBullets(shot, 0, 31);
    addNewBullets(shot, 1, 31);
    adapt(shot);
    EXPECT_EQ(shot.thresholds[0], 11);
    EXPECT_EQ(shot.bandCounts[0], 0);
    EXPECT_EQ(shot.thresholds[1], 6);
    EXPECT_EQ(shot.bandCounts[1], 31);
}

TEST_F(BandThresholdTest, AThresholdOfOneGoingDownIsSeededAgain) {
    game->boss().pattern = 1;
    risePeak[3 * bandWidth + 5] = 6;
    Shot shot;
    shot.frame = 30;
    shot.thresholds[3] = 1;
    shot.bandCounts[3] = 6;
    adapt(shot);
    EXPECT_EQ(shot.thresholds[3], 0);
    EXPECT_EQ(shot.bandCounts[3], 0);
    EXPECT_EQ(risePeakArm[3 * bandWidth], 0) << "nothing is armed in the frame it falls";
    shot.frame = 31;
    adapt(shot);
    EXPECT_EQ(shot.thresholds[3], 6);
    EXPECT_EQ(risePeakArm[3 * bandWidth], 1);
}

TEST_F(BandThresholdTest, UnsetAndWaitingBandsKeepTheirCounts) {
    game->boss().pattern = 1;
    risePeakActive[0] = 1;  // band 0 waits
    Shot shot;
    shot.frame = 0;  // an adaptation frame: only armed bands change
    shot.thresholds[0] = -1;
    shot.bandCounts[0] = 25;
    shot.bandCounts[1] = 25;  // band 1 unset, seeded with 0 (flat)
    adapt(shot);
    EXPECT_EQ(shot.thresholds[0], -1);
    EXPECT_EQ(shot.thresholds[1], 0);
    EXPECT_EQ(shot.bandCounts[0], 25);
    EXPECT_EQ(shot.bandCounts[1], 25);

    // Once armed, the first overflow test already finds 25 > 21.
    risePeakActive[0] = 0;
    risePeak[0] = 3;
    shot.frame = 1;
    adapt(shot);
    EXPECT_EQ(shot.thresholds[0], 8);
    EXPECT_EQ(shot.bandCounts[0], 0);
}
