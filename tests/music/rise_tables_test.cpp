/*
 * Checks the per-entry rise tables, fed one hand-written spectrum value per frame. riseCount
 * counts the frames in a row whose value beats the one before, and prevSpectrum keeps the last
 * value. An armed tracker copies the running count into risePeak until that run ends, and the arm
 * is used up on the next update. A constructed SoundWave is expected to leave every tracker armed
 * and active.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "music/sound_wave.h"

namespace {

class RiseTablesTest : public testing::Test {
protected:
    // The tables are global, so each test clears them or counts would carry over from the test
    // before.
    void SetUp() override { resetRiseTables(); }

    // One analysed frame on a spectrum written by hand.
    static void analyse(int entry, float value) {
        spectrum[entry] = value;
        updateRiseTables();
    }
};

TEST_F(RiseTablesTest, CountsFramesInARowThatRise) {
    const float values[] = {1, 2, 3, 4, 5, 5, 6, 4};
    // The first value counts 1, so the cleared previous value lies below 1; the repeated 5 is no
    // rise, so the count drops to 0 and 6 starts again at 1.
    const int expected[] = {1, 2, 3, 4, 5, 0, 1, 0};
    for (int f = 0; f < 8; ++f) {
        analyse(100, values[f]);
        EXPECT_EQ(riseCount[100], expected[f]) << "frame " << f;
        EXPECT_EQ(prevSpectrum[100], values[f]);
    }
    EXPECT_EQ(riseCount[101], 0);
}

TEST_F(RiseTablesTest, NaNNeverRises) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so NaN starts no run and the 1 after it does not count as a
    // rise either.
    analyse(7, nan);
    EXPECT_EQ(riseCount[7], 0);
    analyse(7, 1.0f);
    EXPECT_EQ(riseCount[7], 0);
    analyse(7, 2.0f);
    EXPECT_EQ(riseCount[7], 1);
}

TEST_F(RiseTablesTest, TrackerFollowsTheRunInProgressToItsEnd) {
    for (float v : {1.0f, 2.0f}) analyse(5, v);
    // Armed at count 2: the peak follows 3, 4, 5, then holds 5 and goes inactive once the second 5
    // breaks the run.
    risePeakArm[5] = 1;
    const float values[] = {3, 4, 5, 5, 6, 7};
    const int peaks[] = {3, 4, 5, 5, 5, 5};
    const int active[] = {1, 1, 1, 0, 0, 0};
    for (int f = 0; f < 6; ++f) {
        analyse(5, values[f]);
        EXPECT_EQ(risePeak[5], peaks[f]) << "frame " << f;
        EXPECT_EQ(risePeakActive[5], active[f]) << "frame " << f;
        EXPECT_EQ(risePeakArm[5], 0);
    }
    // A later run is measured only after arming again.
    risePeakArm[5] = 1;
    // After the break, 6, 7 and 8 rise, so the count here is 3.
    analyse(5, 8.0f);
    EXPECT_EQ(risePeak[5], 3);
    EXPECT_EQ(risePeakActive[5], 1);
}

TEST_F(RiseTablesTest, EntryArmedWhileNotRisingStopsAtOnce) {
    risePeak[9] = 12;
    risePeakArm[9] = 1;
    // A value of 0 does not rise above the cleared previous value, so the tracker stops at once
    // and the preset 12 is overwritten with 0.
    analyse(9, 0.0f);
    EXPECT_EQ(risePeak[9], 0);
    EXPECT_EQ(risePeakActive[9], 0);
    analyse(9, 1.0f);
    EXPECT_EQ(risePeak[9], 0);
}

TEST_F(RiseTablesTest, SoundWaveArmsEveryTracker) {
    const SoundWave wave;
    for (int i = 0; i < spectrumSize; ++i) {
        ASSERT_EQ(risePeakActive[i], 1);
        ASSERT_EQ(risePeakArm[i], 1);
    }
}

}  // namespace
