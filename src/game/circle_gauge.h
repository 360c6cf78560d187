// A circular gauge: the part of a picture inside a clockwise sector about its
// centre, 0 per cent at 12 o'clock and 100 per cent a full turn. The boss's HP
// ring is drawn with it.
#pragma once

#include <array>

#include "platform/graphics.h"

// A point relative to the gauge's centre, y downwards.
struct GaugePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// The centre first, then two points on the rim or at corners.
struct GaugeTriangle {
    GaugePoint points[3];
};

// At most one triangle per quarter of the circle (twelve quarters cover
// -100 to 200 per cent). Triangles of no area where a quarter only touches the
// sector at one end are kept: they are drawn and leave no mark.
struct GaugeSector {
    std::array<GaugeTriangle, 12> triangles{};
    int count = 0;
};

// The triangles of the sector from startPercent to percent for a picture
// `width` pixels wide (their reach is three quarters of the width, so the
// picture's corners are covered). Percentages are clamped to -100..200; a
// sector of more than 100 per cent is the whole circle; an empty or reversed
// sector gives no triangle.
GaugeSector gaugeSector(double percent, double startPercent, int width);

// Where a graph's picture lies, for mapping points onto its texture.
struct GaugeTexture {
    float invWidth = 0.0f;
    float invHeight = 0.0f;
    float scaleU = 1.0f;
    float scaleV = 1.0f;
    float offU = 0.0f;
    float offV = 0.0f;
    // The picture's rectangle about its centre (halves of its size, truncated):
    // nothing of a triangle beyond it is drawn.
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
};

// The vertices of one triangle centred at (cx, cy) as a triangle list: the
// part of the triangle inside the picture's rectangle, fanned from its first
// corner (at most five triangles), with the picture's centre on the centre,
// white and fully opaque. Empty when nothing of it lies inside.
struct GaugeVertices {
    std::array<platform::Vertex, 15> vertices{};
    int count = 0;
};
GaugeVertices gaugeTriangleVertices(float cx, float cy, const GaugeTriangle& triangle, const GaugeTexture& texture);

// Draws one triangle of the gauge textured with the graph, in the current
// blend mode.
void drawGaugeTriangle(int graph, float cx, float cy, const GaugeTriangle& triangle, const GaugeTexture& texture);

// Draws the sector from startPercent to percent of the graph centred at
// (cx, cy), clipped to the picture's rectangle; the drawing area is as it was
// afterwards. -1 for an invalid graph (nothing drawn, nothing changed), else 0,
// also when there is nothing to draw.
int circleGauge(int cx, int cy, double percent, int graph, double startPercent);
