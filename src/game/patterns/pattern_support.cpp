/*
 * Implements the shared pattern helpers: one appends a newly made bullet to a shot list, and the
 * rest work out directions, spread angles, random offsets and distances. Each works in float,
 * except that the arc tangent, the spread and the square root are taken in double and rounded back
 * to float.
 */
#include "game/patterns/pattern_support.h"

#include <cmath>
#include <memory>

#include "game/shot.h"
#include "platform/system.h"

namespace patterns {

namespace {

// A full turn, 2π in single precision.
constexpr float kFullTurn = 6.2831855f;

}  // namespace

Bullet& appendBullet(Shot& shots, float x, float y, float angle, float speed, int kind, int colour, int tag,
                     int sound) {
    shots.bullets.push_back(makeBullet(x, y, angle, speed, kind, colour, tag, sound));
    // The returned reference is to the bullet now at the back, so a caller can set further fields
    // such as spin or additive right after appending.
    return *shots.bullets.back();
}

float arcTangent(float dy, float dx) {
    return static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
}

float turnsTowards(float fromX, float fromY, float toX, float toY) {
    const float dx = toX - fromX;
    const float dy = toY - fromY;
    // Example: with the ship straight below, dy is positive and dx is 0, so atan2 gives π/2 and
    // this returns 0.25.
    return arcTangent(dy, dx) / kFullTurn;
}

float spreadAngle(float aim, float bracket, double width) {
    return static_cast<float>(static_cast<double>(bracket) * width + static_cast<double>(aim));
}

float randomBracket() {
    const int r = platform::randomInt(1000000);
    return static_cast<float>(r) / 1000000.0f - 0.5f;
}

float distanceBetween(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return static_cast<float>(std::pow(static_cast<double>(dx * dx + dy * dy), 0.5));
}

}  // namespace patterns
