// A tiny software rasteriser for the stand-in pictures: shapes are given as
// signed distance functions (negative inside, in pixels), so their edges are
// anti-aliased over one pixel and can be combined with min/max.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace standins {

inline constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

inline Colour rgb(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }
inline Colour mix(const Colour& x, const Colour& y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Colour withAlpha(Colour c, double a) {
    c.a = a;
    return c;
}
// Hue in turns (0 red, 1/3 green, 2/3 blue), saturation and value 0..1.
Colour hsv(double h, double s, double v, double a = 1.0);

struct Vec {
    double x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline double length(Vec a) { return std::sqrt(dot(a, a)); }
// Point at `radius` from `centre`, at `turns` measured clockwise from 12 o'clock (y down).
inline Vec polar(Vec centre, double radius, double turns) {
    const double a = turns * 2 * kPi;
    return {centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)};
}

// Signed distances.
inline double sdCircle(Vec p, Vec c, double r) { return length(p - c) - r; }
inline double sdRing(Vec p, Vec c, double inner, double outer) {
    const double d = length(p - c);
    return std::max(d - outer, inner - d);
}
// Segment from a to b thickened to `radius` (a capsule).
double sdCapsule(Vec p, Vec a, Vec b, double radius);
// Axis-aligned box given by its centre and half sizes, corners rounded by `round`.
double sdBox(Vec p, Vec centre, Vec half, double round = 0);
// Ellipse (close approximation, exact on the axes).
double sdEllipse(Vec p, Vec c, double rx, double ry);
// Simple polygon, any winding.
double sdPolygon(Vec p, const std::vector<Vec>& poly);
// Star with `points` tips at `outer` and notches at `inner`, first tip at `turns`.
std::vector<Vec> starPolygon(Vec c, int points, double outer, double inner, double turns = 0);
inline double sdUnion(double a, double b) { return std::min(a, b); }
inline double sdIntersect(double a, double b) { return std::max(a, b); }
inline double sdSubtract(double a, double b) { return std::max(a, -b); }

struct Bounds {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};

class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<size_t>(width) * height * 4, 0.0f) {}
    int width() const { return w_; }
    int height() const { return h_; }
    Bounds all() const { return {0, 0, w_, h_}; }

    // Paints `paint(p)` (a Colour) over the canvas where `sdf(p)` < 0.5, with
    // coverage 0.5 - sdf clamped to 0..1, so the edge is one pixel wide and
    // centred on the zero line. Samples at pixel centres.
    template <class Sdf, class Paint>
    void fill(Sdf&& sdf, Paint&& paint, Bounds b) {
        b.x0 = std::max(b.x0, 0);
        b.y0 = std::max(b.y0, 0);
        b.x1 = std::min(b.x1, w_);
        b.y1 = std::min(b.y1, h_);
        for (int y = b.y0; y < b.y1; ++y) {
            for (int x = b.x0; x < b.x1; ++x) {
                const Vec p{x + 0.5, y + 0.5};
                const double cover = std::clamp(0.5 - sdf(p), 0.0, 1.0);
                if (cover <= 0) continue;
                blend(x, y, paint(p), cover);
            }
        }
    }
    template <class Sdf>
    void fill(Sdf&& sdf, Colour c, Bounds b) {
        fill(std::forward<Sdf>(sdf), [c](Vec) { return c; }, b);
    }
    template <class Sdf, class Paint>
    void fill(Sdf&& sdf, Paint&& paint) {
        fill(std::forward<Sdf>(sdf), std::forward<Paint>(paint), all());
    }

    // Composites `c` with extra coverage over pixel (x, y).
    void blend(int x, int y, const Colour& c, double cover = 1.0);
    // Adds light (for glows and stars), keeping the alpha at least `c.a`.
    void addLight(int x, int y, const Colour& c);
    // Copies `src` with its top-left at (x, y), replacing what is there.
    void paste(const Canvas& src, int x, int y);
    // Straight (not premultiplied) colour of a pixel.
    Colour at(int x, int y) const;

    // 8-bit straight RGBA, rows top-down. Alphas below `alphaFloor` (0..255)
    // become exactly 0 so faint fringes never count as part of a hit shape.
    std::vector<uint8_t> toRgba8(int alphaFloor = 0) const;

private:
    int w_, h_;
    std::vector<float> px_;  // premultiplied RGBA
};

// Box round a circle, and round a segment thickened by r (with a pixel to spare).
Bounds around(Vec c, double r);
Bounds spanning(Vec a, Vec b, double r);
// Common shapes painted in one colour.
void line(Canvas& c, Vec a, Vec b, double halfWidth, Colour col);
void disc(Canvas& c, Vec centre, double r, Colour col);
void ring(Canvas& c, Vec centre, double inner, double outer, Colour col);
void polygon(Canvas& c, const std::vector<Vec>& poly, Colour col);
// A radial glow of added light, brightest at the centre.
void glow(Canvas& c, Vec centre, double r, Colour col);

// PNG bytes of the canvas (RGBA). False with a reason when encoding fails.
bool encodePng(const Canvas& canvas, int alphaFloor, std::vector<uint8_t>& out, std::string& error);

}  // namespace standins
