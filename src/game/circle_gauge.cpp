#include "game/circle_gauge.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// A quarter turn in single precision; the quarters' bounds are multiples of it.
constexpr float kQuarterTurn = 1.5707964f;

// The point at `angle` radians on a circle of radius `reach`, 0 at 12 o'clock
// and growing clockwise: the angle shifts back a quarter in single precision,
// the cosine and sine are taken in extended precision and rounded.
GaugePoint rimPoint(float reach, float angle) {
    const float shifted = angle - kQuarterTurn;
    const float c = static_cast<float>(std::cos(static_cast<long double>(shifted)));
    const float s = static_cast<float>(std::sin(static_cast<long double>(shifted)));
    return {reach * c, reach * s};
}

// A percentage of a turn in radians, computed in double and rounded.
float percentToAngle(double percent) { return static_cast<float>(percent * 2.0 * kPi / 100.0); }

double clampPercent(double percent) { return percent > 200.0 ? 200.0 : std::max(-100.0, percent); }

// A triangle cut by the four sides of a rectangle has at most seven corners.
constexpr int kMaxClippedCorners = 7;

// Keeps the part of the polygon `in` (n corners) on the inner side of one
// edge: inside(p) tells the side, cut(a, b) the point where a-b crosses it.
template <typename Inside, typename Cut>
int clipEdge(const GaugePoint* in, int n, GaugePoint* out, Inside inside, Cut cut) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const GaugePoint& a = in[i];
        const GaugePoint& b = in[(i + 1) % n];
        const bool aIn = inside(a);
        const bool bIn = inside(b);
        if (aIn) out[count++] = a;
        if (aIn != bIn) out[count++] = cut(a, b);
    }
    return count;
}

// The part of the triangle within -hw..hw, -hh..hh, as a convex polygon.
int clipToRectangle(const GaugeTriangle& triangle, float hw, float hh, GaugePoint* out) {
    GaugePoint a[kMaxClippedCorners];
    GaugePoint b[kMaxClippedCorners];
    int n = 3;
    for (int i = 0; i < 3; ++i) a[i] = triangle.points[i];
    auto cutAtX = [](float x) {
        return [x](const GaugePoint& p, const GaugePoint& q) {
            const float t = (x - p.x) / (q.x - p.x);
            return GaugePoint{x, p.y + (q.y - p.y) * t};
        };
    };
    auto cutAtY = [](float y) {
        return [y](const GaugePoint& p, const GaugePoint& q) {
            const float t = (y - p.y) / (q.y - p.y);
            return GaugePoint{p.x + (q.x - p.x) * t, y};
        };
    };
    n = clipEdge(a, n, b, [hw](const GaugePoint& p) { return p.x >= -hw; }, cutAtX(-hw));
    n = clipEdge(b, n, a, [hw](const GaugePoint& p) { return p.x <= hw; }, cutAtX(hw));
    n = clipEdge(a, n, b, [hh](const GaugePoint& p) { return p.y >= -hh; }, cutAtY(-hh));
    n = clipEdge(b, n, a, [hh](const GaugePoint& p) { return p.y <= hh; }, cutAtY(hh));
    for (int i = 0; i < n; ++i) out[i] = a[i];
    return n;
}

// Non-negative remainder, so quarter -3 runs from corner 0 to corner 1.
int cornerIndex(int i) { return ((i % 4) + 4) % 4; }

}  // namespace

GaugeSector gaugeSector(double percent, double startPercent, int width) {
    GaugeSector sector;
    double s = clampPercent(startPercent);
    double e = clampPercent(percent);
    if (e - s > 100.0) {
        s = 0.0;
        e = 100.0;
    } else if (s >= e) {
        return sector;
    }
    const float sa = percentToAngle(s);
    const float ea = percentToAngle(e);
    const float reach = static_cast<float>(width) * 0.75f;
    // 12, 3, 6 and 9 o'clock, y downwards.
    const GaugePoint corners[4] = {{0.0f, -reach}, {reach, 0.0f}, {0.0f, reach}, {-reach, 0.0f}};
    const GaugePoint startPoint = rimPoint(reach, sa);
    const GaugePoint endPoint = rimPoint(reach, ea);

    // Twelve quarters cover -2 pi to 4 pi; each one that the sector touches
    // fans one triangle from the centre.
    for (int i = -3; i <= 8; ++i) {
        const float qb = static_cast<float>(i - 1) * kQuarterTurn;
        const float qe = static_cast<float>(i) * kQuarterTurn;
        const bool holdsStart = sa >= qb && qe >= sa;
        const bool beginsInside = qb >= sa && ea >= qb;
        if (!holdsStart && !beginsInside) continue;
        GaugeTriangle& t = sector.triangles[static_cast<std::size_t>(sector.count++)];
        t.points[0] = {0.0f, 0.0f};
        t.points[1] = qb >= sa ? corners[cornerIndex(i - 1)] : startPoint;
        t.points[2] = ea >= qe ? corners[cornerIndex(i)] : endPoint;
    }
    return sector;
}

GaugeVertices gaugeTriangleVertices(float cx, float cy, const GaugeTriangle& triangle, const GaugeTexture& texture) {
    // The triangles reach a quarter of the width beyond the picture, and our
    // renderer takes texture coordinates only within the texture, so each is
    // cut to the picture's rectangle first. What shows is the same as with
    // the drawing area alone.
    GaugePoint polygon[kMaxClippedCorners];
    const int corners = clipToRectangle(triangle, texture.halfWidth, texture.halfHeight, polygon);

    // Our renderer puts pixel edges on whole coordinates, as the pictures are
    // drawn, so the points need no half-pixel shift.
    constexpr float kPixelOffset = 0.0f;
    auto vertexAt = [&](const GaugePoint& p) {
        platform::Vertex v{};
        v.x = p.x + cx + kPixelOffset;
        v.y = p.y + cy + kPixelOffset;
        // The picture's centre maps onto the gauge's centre; v follows the
        // height, so a picture that is not square is not stretched.
        v.u = (p.x * texture.invWidth + 0.5f) * texture.scaleU + texture.offU;
        v.v = (p.y * texture.invHeight + 0.5f) * texture.scaleV + texture.offV;
        // A cut point may land a rounding step outside the texture.
        v.u = std::clamp(v.u, 0.0f, 1.0f);
        v.v = std::clamp(v.v, 0.0f, 1.0f);
        v.r = v.g = v.b = v.a = 255;
        return v;
    };

    GaugeVertices out;
    for (int k = 1; k + 1 < corners; ++k) {
        for (const GaugePoint& p : {polygon[0], polygon[k], polygon[k + 1]})
            out.vertices[static_cast<std::size_t>(out.count++)] = vertexAt(p);
    }
    return out;
}

void drawGaugeTriangle(int graph, float cx, float cy, const GaugeTriangle& triangle, const GaugeTexture& texture) {
    const GaugeVertices list = gaugeTriangleVertices(cx, cy, triangle, texture);
    if (list.count > 0) platform::drawTriangles(list.vertices.data(), list.count, graph, true);
}

int circleGauge(int cx, int cy, double percent, int graph, double startPercent) {
    if (!platform::isGraph(graph)) return -1;
    int w = 0;
    int h = 0;
    platform::graphSize(graph, &w, &h);
    const GaugeSector sector = gaugeSector(percent, startPercent, w);
    if (sector.count == 0) return 0;

    GaugeTexture texture;
    texture.invWidth = 1.0f / static_cast<float>(w);
    texture.invHeight = 1.0f / static_cast<float>(h);
    texture.halfWidth = static_cast<float>(w / 2);
    texture.halfHeight = static_cast<float>(h / 2);
    platform::graphTexturePlacement(graph, &texture.scaleU, &texture.scaleV, &texture.offU, &texture.offV);

    // The triangles reach beyond the picture; the drawing area keeps them to
    // the picture's rectangle within whatever area was set before.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    platform::getDrawArea(&left, &top, &right, &bottom);
    const int clipRight = std::max(right, left);
    const int clipBottom = std::max(bottom, top);
    platform::setDrawArea(std::clamp(cx - w / 2, left, clipRight), std::clamp(cy - h / 2, top, clipBottom),
                          std::clamp(cx + w / 2, left, clipRight), std::clamp(cy + h / 2, top, clipBottom));

    for (int i = 0; i < sector.count; ++i)
        drawGaugeTriangle(graph, static_cast<float>(cx), static_cast<float>(cy),
                          sector.triangles[static_cast<std::size_t>(i)], texture);

    platform::setDrawArea(left, top, right, bottom);
    return 0;
}
