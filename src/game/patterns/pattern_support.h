// What the patterns share: making a bullet at the back of the boss's list and
// the single-precision steps of their angles and distances.
#pragma once

#include "game/bullet.h"

class Shot;

namespace patterns {

// Makes a bullet (its drum starts unless already playing) and appends it at
// the back of the list.
Bullet& appendBullet(Shot& shots, float x, float y, float angle, float speed, int kind, int colour, int tag,
                     int sound);

// The arc tangent of two float differences, taken in double and rounded back
// to float, in radians.
float arcTangent(float dy, float dx);

// The direction in turns from (fromX, fromY) to (toX, toY): the float arc
// tangent divided in float by a float full turn.
float turnsTowards(float fromX, float fromY, float toX, float toY);

// aim + bracket × width, with the float bracket and aim widened to double
// and the sum rounded to float: how the volley patterns place a bullet
// within their width.
float spreadAngle(float aim, float bracket, double width);

// A random fraction of the width: r / 1000000 − 0.5 in float, r drawn from
// the kit's random source (0..1000000 inclusive), so −0.5..0.5.
float randomBracket();

// The float distance between two points: the float sum of squares, its square
// root taken in double as a power of 0.5 and rounded back to float.
float distanceBetween(float x1, float y1, float x2, float y2);

}  // namespace patterns
