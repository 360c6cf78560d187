// The pattern table, the band targets, the trigger rule every pattern shares
// and the aim at the ship.
#include <gtest/gtest.h>

#include <climits>

#include "game/bullet_manager.h"
#include "game/new_out.h"
#include "music/rise_tables.h"
#include "patterns_support.h"

using namespace patterntest;

namespace {

class PatternTableTest : public ::testing::Test {
protected:
    // ASSERT in SetUp aborts every test when the headless kit failed to start.
    void SetUp() override { ASSERT_TRUE(kitStarted()); }
};

TEST_F(PatternTableTest, SlotsHoldTheirPatterns) {
    // Slots 7 and 8 hold patternNone, so they are empty.
    const BulletPattern expected[patternCount] = {patternRing,  patternFan,    patternSpread, patternScatter,
                                                  patternLauncher, patternBurst, patternStones, patternNone,
                                                  patternNone,  patternTriple};
    for (int i = 0; i < patternCount; ++i) {
        EXPECT_EQ(patternTable[static_cast<std::size_t>(i)], expected[i]) << "slot " << i;
        EXPECT_EQ(patternAt(i), expected[i]) << "slot " << i;
    }
}

TEST_F(PatternTableTest, IndexOutsideTheTableFiresNothing) {
    // Both signs and both integer extremes are tried. patternAt is expected to give patternNone
    // and a band target of 1 for each of them.
    for (int index : {-1, 10, 11, 100, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(patternAt(index), patternNone);
        Fight fight;
        fight.fireAllBands();
        fight.call(patternAt(index));
        EXPECT_EQ(fight.count(), 0);
        EXPECT_EQ(patternBandTarget(index, 0), 1);
    }
}

TEST_F(PatternTableTest, BossWithAPatternOutsideTheTableFiresNothingInPlay) {
    Fight fight;
    NewOut world;
    BulletManager manager;
    manager.enemyShots = fight.enemyShots;
    fight.fireAllBands();
    for (int index : {-1, 10, 1000}) {
        // A boss whose pattern index is off the table must leave the list empty, even with every
        // band firing.
        fight.boss().pattern = index;
        manager.update(*fight.enemyManager, *fight.player, *fight.musicManager, world);
        EXPECT_TRUE(manager.enemyShots->bullets.empty()) << "pattern " << index;
    }
    // Both holders of the shared list let go here, so it is released while the Fight still exists.
    manager.enemyShots.reset();
    fight.enemyShots.reset();
}

TEST_F(PatternTableTest, EmptySlotsFireNothing) {
    Fight fight;
    fight.fireAllBands();
    fight.call(patternTable[7]);
    fight.call(patternTable[8]);
    EXPECT_EQ(fight.count(), 0);
}

TEST_F(PatternTableTest, BandTargets) {
    // There is one row per table slot and one column per band; for example, slot 2 asks 32, 16, 8,
    // 4 and 3 of bands 0 to 4.
    const int targets[patternCount][bandCount] = {
        {3, 31, 31, 31, 31}, {7, 7, 7, 7, 7}, {32, 16, 8, 4, 3}, {5, 5, 5, 5, 5}, {1, 1, 1, 1, 1},
        {1, 1, 1, 1, 1},     {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1},   {1, 1, 1, 1, 1}, {3, 3, 3, 3, 3},
    };
    for (int p = 0; p < patternCount; ++p) {
        for (int b = 0; b < bandCount; ++b) EXPECT_EQ(patternBandTarget(p, b), targets[p][b]) << p << "," << b;
    }
    // A band outside 0 to 4 falls back to 1, like an unknown pattern.
    EXPECT_EQ(patternBandTarget(0, -1), 1);
    EXPECT_EQ(patternBandTarget(0, 5), 1);
}

// One entry of riseCount set to `count`; whether band `band` with `threshold`
// fires.
struct TriggerCase {
    const char* what;
    // The value bandFires compares each riseCount entry of the band against.
    int threshold;
    // The riseCount index that is set to count; every other entry stays cleared.
    int entry;
    int count;
    int band;
    bool fires;
};

// As the cases show, a band fires only when an entry in its range holds exactly the threshold and
// the threshold is positive. Entries from 5 * bandWidth on belong to no band.
TEST_F(PatternTableTest, TriggerRule) {
    const TriggerCase cases[] = {
        {"equal count fires", 4, 10, 4, 0, true},
        {"first entry of the band", 4, 2 * bandWidth, 4, 2, true},
        {"last entry of the band", 4, 3 * bandWidth - 1, 4, 2, true},
        {"entry of the band before", 4, 2 * bandWidth - 1, 4, 2, false},
        {"count above the threshold", 4, 10, 5, 0, false},
        {"count below the threshold", 4, 10, 3, 0, false},
        {"unset threshold", 0, 10, 0, 0, false},
        {"waiting threshold", -1, 10, -1, 0, false},
        {"threshold 1", 1, 4 * bandWidth + 3275, 1, 4, true},
        {"the four entries past the bands", 4, 5 * bandWidth, 4, 4, false},
        {"the last entry of the table", 4, spectrumSize - 1, 4, 4, false},
        {"a band past the last", 4, 5 * bandWidth, 4, 5, false},
        {"a band before the first", 4, 0, 4, -1, false},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case clears the tables first, so only its one entry is set.
        resetRiseTables();
        riseCount[static_cast<std::size_t>(c.entry)] = c.count;
        EXPECT_EQ(bandFires(c.threshold, c.band), c.fires);
    }
    // The tables are global, so they are cleared again for later tests.
    resetRiseTables();
}

TEST_F(PatternTableTest, TriggerReadsTheListsThresholdPerBand) {
    Fight fight;
    fight.fireBands({1, 3});
    // This overload reads the thresholds from the list itself, one per band.
    for (int b = 0; b < bandCount; ++b) EXPECT_EQ(bandFires(*fight.enemyShots, b), b == 1 || b == 3) << b;
    EXPECT_FALSE(bandFires(*fight.enemyShots, 5));
    EXPECT_FALSE(bandFires(*fight.enemyShots, -1));
}

TEST_F(PatternTableTest, OneVolleyPerBandHoweverManyEntriesMatch) {
    Fight fight;
    fight.fireBands({2});
    // Many matching entries in band 2 still give a single ring volley of 31 bullets.
    for (int j = 2 * bandWidth; j < 3 * bandWidth; j += 7) riseCount[static_cast<std::size_t>(j)] = 7;
    fight.call(patternRing);
    EXPECT_EQ(fight.count(), 31);
}

struct AimCase {
    float shipX, shipY;
    float expected;
};

TEST_F(PatternTableTest, AimRunsFromTheBossToTheShip) {
    Fight fight;
    fight.placeBoss(640.0f, 200.0f);
    // Angles are in turns, with y growing downward: straight below is a quarter turn, and a ship
    // on the boss gives atan2(0, 0), which is 0.
    const AimCase cases[] = {
        {640.0f, 768.0f, 0.25f},   // straight below
        {640.0f, 200.0f, 0.0f},    // on the boss: to the right
        {900.0f, 200.0f, 0.0f},    // right
        {100.0f, 200.0f, 0.5f},    // left
        {640.0f, 50.0f, -0.25f},   // above
    };
    for (const AimCase& c : cases) {
        fight.placeShip(c.shipX, c.shipY);
        EXPECT_EQ(aimAngle(*fight.enemyManager, *fight.player), c.expected) << c.shipX << "," << c.shipY;
    }
    // Off the axes: the float differences, the arc tangent in double rounded
    // to float, the float division by a float full turn.
    fight.placeBoss(640.0f, 199.91666f);
    fight.placeShip(123.456f, 801.5f);
    EXPECT_EQ(aimAngle(*fight.enemyManager, *fight.player), turns(640.0f, 199.91666f, 123.456f, 801.5f));
}

}  // namespace
