#include <gtest/gtest.h>

#include "app/frame_pacing.h"

TEST(FramePacing, SpanOfNFramesIsTruncatedSinglePrecision) {
    const struct {
        int stamps;
        int span;
    } cases[] = {{1, -16}, {2, -33}, {3, -50}, {60, -999}, {120, -1999}};
    for (const auto& c : cases) EXPECT_EQ(pacingSpan(c.stamps), c.span) << c.stamps;
}

TEST(FramePacing, WaitEndsTheFrameASpanAfterTheOldestStamp) {
    EXPECT_EQ(pacingWait(1000, 0, 1000), 0);          // no stamps: no wait
    EXPECT_EQ(pacingWait(1000, 1, 1000), 16);         // second frame
    EXPECT_EQ(pacingWait(1000, 120, 1000 + 1990), 9);  // targets oldest + 1999, not + 2000
    EXPECT_EQ(pacingWait(1000, 120, 1000 + 1999), 0);
    EXPECT_EQ(pacingWait(1000, 2, 1000 + 500), 0);    // an overrun frame gets no wait
}

TEST(FramePacing, WrapOfTheMillisecondCounterDoesNotStallThePacing) {
    const int nearWrap = 0x7FFFFFFF - 5;  // six ms before the 31-bit counter wraps to 0
    EXPECT_EQ(elapsedOnCounter(nearWrap, 4), 10);
    EXPECT_EQ(pacingWait(nearWrap, 1, 4), 6);
    EXPECT_EQ(pacingWait(nearWrap, 120, 100), 1999 - 106);
    // A clock that went backwards never asks for more than one window.
    EXPECT_LE(pacingWait(5000, 120, 4000), 1999);
}

TEST(FramePacing, MeterRoundsToOneDecimal) {
    const struct {
        int spanMs;
        const char* text;
    } cases[] = {{1983, "60.0fps"}, {2000, "59.5fps"}, {2380, "50.0fps"}, {12020, "09.9fps"}};
    for (const auto& c : cases) EXPECT_EQ(fpsMeterText(measuredFps(c.spanMs, 120, 0.0f)), c.text) << c.spanMs;
}

TEST(FramePacing, EqualStampsKeepThePreviousReading) {
    EXPECT_EQ(measuredFps(0, 120, 59.5f), 59.5f);
}
