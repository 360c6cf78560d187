// Time, sleeping and the random source. The clock, the sleep and the random
// seed can be replaced, so that frame pacing and gameplay run deterministic
// under test.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds, 31 bits wide: wraps to 0 after 2^31 - 1.
int millisecondCounter();
// Sleeps that long; 0 only yields.
void sleepMilliseconds(int ms);
// A random integer from 0 to max inclusive (0 for max <= 0).
int randomInt(int max);
// kitStart seeds the random source from the clock; this seeds it again.
void seedRandom(uint32_t seed);

// Replace the clock / the sleep (an empty function restores the real one).
void setClockSource(std::function<int()> clock);
void setSleepFunction(std::function<void(int ms)> sleeper);
// When set, kitStart seeds with this value instead of the clock. The
// environment variable GAME_RANDOM_SEED sets the same.
void setFixedRandomSeed(bool enabled, uint32_t seed = 0);

}  // namespace platform
