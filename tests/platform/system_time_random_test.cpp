// The clock, the sleep and the random source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "platform/kit.h"
#include "platform/system.h"

using namespace platform;

namespace {

// draws makes count calls to randomInt(max) in order, so the same seed gives the same vector.
std::vector<int> draws(int count, int max) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(randomInt(max));
    return v;
}

TEST(SystemRandom, StaysInRangeAndReachesBothEnds) {
    seedRandom(1);
    // The range is inclusive: a max of 5 must give all six values 0 to 5 within 5000 draws.
    for (int max : {1, 2, 5, 99}) {
        SCOPED_TRACE(max);
        std::set<int> seen;
        for (int v : draws(5000, max)) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, max);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), max + 1);
    }
    for (int v : draws(100, 0x7fffffff)) EXPECT_GE(v, 0);
    // A max of zero or below gives 0.
    EXPECT_EQ(randomInt(0), 0);
    EXPECT_EQ(randomInt(-5), 0);
}

TEST(SystemRandom, SameSeedSameSequence) {
    seedRandom(42);
    const auto first = draws(50, 1000);
    seedRandom(42);
    EXPECT_EQ(draws(50, 1000), first);
    seedRandom(43);
    EXPECT_NE(draws(50, 1000), first);
}

TEST(SystemRandom, KitStartSeedsWithTheFixedSeed) {
    // The fixed seed is applied at each kitStart. Setting GAME_RANDOM_SEED to the same value gives
    // the same sequence.
    setFixedRandomSeed(true, 7);
    ASSERT_EQ(kitStart(), 0);
    const auto first = draws(20, 1000);
    ASSERT_EQ(kitEnd(), 0);
    ASSERT_EQ(kitStart(), 0);
    EXPECT_EQ(draws(20, 1000), first);
    ASSERT_EQ(kitEnd(), 0);
    setFixedRandomSeed(false);

    setenv("GAME_RANDOM_SEED", "7", 1);
    ASSERT_EQ(kitStart(), 0);
    EXPECT_EQ(draws(20, 1000), first);
    ASSERT_EQ(kitEnd(), 0);
    unsetenv("GAME_RANDOM_SEED");
}

TEST(SystemClock, ThirtyOneBitsWide) {
    const int real = millisecondCounter();
    EXPECT_GE(real, 0);
    sleepMilliseconds(2);
    EXPECT_GE(millisecondCounter(), real);

    int now = 0x7fffffff;
    setClockSource([&now] { return now; });
    // The counter keeps the low 31 bits of the source. 0x7fffffff stays as it is and 0x80000005
    // becomes 5.
    EXPECT_EQ(millisecondCounter(), 0x7fffffff);
    now = static_cast<int>(0x80000005u);  // one step past 2^31 - 1 wraps to the bottom
    EXPECT_EQ(millisecondCounter(), 5);
    now = 1234;
    EXPECT_EQ(millisecondCounter(), 1234);
    // An empty function puts the real clock back.
    setClockSource({});
    EXPECT_GE(millisecondCounter(), real);
}

TEST(SystemClock, SleepCanBeReplaced) {
    std::vector<int> slept;
    setSleepFunction([&slept](int ms) { slept.push_back(ms); });
    sleepMilliseconds(16);
    sleepMilliseconds(0);
    sleepMilliseconds(-3);
    setSleepFunction({});
    // A negative sleep is passed on as 0.
    EXPECT_EQ(slept, (std::vector<int>{16, 0, 0}));
    sleepMilliseconds(0);  // the real one only yields
}

}  // namespace
