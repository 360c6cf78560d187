// Frame counters that run for the whole process must never overflow.
#pragma once

#include <climits>

// One more frame, stopping at the largest int (a key held for over a year of
// frames simply stays "held").
inline int countUp(int count) { return count < INT_MAX ? count + 1 : count; }
