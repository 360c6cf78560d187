// Float-to-integer steps of the collision code.
#pragma once

#include <climits>
#include <cmath>

// Truncation toward zero of a float position or edge. Values beyond the int
// range (an actor flung far off the field, a runaway radius) stop at its ends
// and NaN reads as 0, so a broken position never makes the conversion
// undefined.
inline int truncToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value < -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}
