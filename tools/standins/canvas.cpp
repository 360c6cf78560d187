/*
 * Geometry and pixel helpers for drawn sprites: signed distance functions that are negative inside
 * a shape, a float RGBA canvas holding premultiplied colour, drawing wrappers that hand a distance
 * function and a bounding box to Canvas::fill, and PNG encoding. Shapes blend over what is already
 * drawn, paste copies whole frames, and toRgba8 un-premultiplies and drops faint pixels before
 * libpng writes the image.
 */
#include "canvas.h"

#include <png.h>

namespace standins {

// h wraps into [0, 1) and picks one of six sectors; h = 0.5 gives k = 3, i = 3, f = 0 and so
// (v(1-s), v, v), a cyan.
Colour hsv(double h, double s, double v, double a) {
    h = h - std::floor(h);
    const double k = h * 6;
    const int i = static_cast<int>(k) % 6;
    const double f = k - std::floor(k);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p, a};
        case 1: return {q, v, p, a};
        case 2: return {p, v, t, a};
        case 3: return {p, q, v, a};
        case 4: return {t, p, v, a};
        default: return {v, p, q, a};
    }
}

double sdCapsule(Vec p, Vec a, Vec b, double radius) {
    const Vec pa = p - a, ba = b - a;
    const double len2 = dot(ba, ba);
    // h is p's projection onto the segment, clamped to its ends; a zero-length segment makes the
    // capsule a circle around a.
    const double h = len2 > 0 ? std::clamp(dot(pa, ba) / len2, 0.0, 1.0) : 0.0;
    return length(pa - ba * h) - radius;
}

// The half sizes shrink by round and round is taken off again, so corners become arcs of that
// radius while the outer size stays half.
double sdBox(Vec p, Vec centre, Vec half, double round) {
    const double dx = std::abs(p.x - centre.x) - (half.x - round);
    const double dy = std::abs(p.y - centre.y) - (half.y - round);
    const double outside = std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
    return outside + std::min(std::max(dx, dy), 0.0) - round;
}

double sdEllipse(Vec p, Vec c, double rx, double ry) {
    // Distance in the unit-circle space scaled back by the gradient length:
    // good to a fraction of a pixel near the outline, which is all the
    // anti-aliasing needs.
    const double x = (p.x - c.x) / rx, y = (p.y - c.y) / ry;
    const double k = std::sqrt(x * x + y * y);
    // At the centre the gradient has no direction, so the smaller radius stands in as the depth.
    if (k < 1e-9) return -std::min(rx, ry);
    const double gx = x / (rx * k), gy = y / (ry * k);
    return (k - 1) / std::sqrt(gx * gx + gy * gy);
}

double sdPolygon(Vec p, const std::vector<Vec>& v) {
    const size_t n = v.size();
    // Fewer than three vertices enclose nothing: every point reads as far outside.
    if (n < 3) return 1e9;
    double d = dot(p - v[0], p - v[0]);
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec e = v[j] - v[i], w = p - v[i];
        const double t = std::clamp(dot(w, e) / dot(e, e), 0.0, 1.0);
        const Vec b = w - e * t;
        d = std::min(d, dot(b, b));
        // Even-odd crossing test: the sign flips each time a horizontal ray from p crosses an
        // edge, with c3 telling which side of that edge p lies on.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
    }
    return (inside ? -1 : 1) * std::sqrt(d);
}

std::vector<Vec> starPolygon(Vec c, int points, double outer, double inner, double turns) {
    std::vector<Vec> v;
    for (int i = 0; i < points * 2; ++i) {
        // Even indices are tips and odd ones notches, each 1/(2·points) of a turn apart; four
        // points give eight vertices an eighth of a turn apart.
        v.push_back(polar(c, (i % 2 == 0) ? outer : inner, turns + i / (2.0 * points)));
    }
    return v;
}

// Source-over on premultiplied pixels with alpha c.a times cover; a = 0.5 over an empty pixel
// stores rgb·0.5 and alpha 0.5.
void Canvas::blend(int x, int y, const Colour& c, double cover) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    const double a = std::clamp(c.a * cover, 0.0, 1.0);
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    const double keep = 1 - a;
    p[0] = static_cast<float>(c.r * a + p[0] * keep);
    p[1] = static_cast<float>(c.g * a + p[1] * keep);
    p[2] = static_cast<float>(c.b * a + p[2] * keep);
    p[3] = static_cast<float>(a + p[3] * keep);
}

void Canvas::addLight(int x, int y, const Colour& c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = static_cast<float>(std::min(1.0, p[0] + c.r * c.a));
    p[1] = static_cast<float>(std::min(1.0, p[1] + c.g * c.a));
    p[2] = static_cast<float>(std::min(1.0, p[2] + c.b * c.a));
    // Light adds to the premultiplied channels; alpha is raised to the brightest channel so
    // dividing by it in at or toRgba8 stays within 1.
    p[3] = static_cast<float>(std::max<double>(p[3], std::max({p[0], p[1], p[2]})));
}

// Copies pixels as they are, replacing rather than blending, clipped to this canvas.
void Canvas::paste(const Canvas& src, int x, int y) {
    for (int sy = 0; sy < src.h_; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= h_) continue;
        for (int sx = 0; sx < src.w_; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= w_) continue;
            const float* s = &src.px_[(static_cast<size_t>(sy) * src.w_ + sx) * 4];
            std::copy(s, s + 4, &px_[(static_cast<size_t>(dy) * w_ + dx) * 4]);
        }
    }
}

Colour Canvas::at(int x, int y) const {
    const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    if (p[3] <= 0) return {0, 0, 0, 0};
    // Undoes the premultiplication; a fully transparent pixel has no colour and returns all zeros.
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

std::vector<uint8_t> Canvas::toRgba8(int alphaFloor) const {
    std::vector<uint8_t> out(static_cast<size_t>(w_) * h_ * 4);
    auto to8 = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    for (size_t i = 0; i < static_cast<size_t>(w_) * h_; ++i) {
        const float* p = &px_[i * 4];
        const uint8_t a = to8(p[3]);
        // With a floor of 24, an alpha of 0.08 rounds to 20 and the pixel stays zero in all four
        // bytes.
        if (a == 0 || a < alphaFloor) continue;  // stays fully transparent black
        out[i * 4 + 0] = to8(p[0] / p[3]);
        out[i * 4 + 1] = to8(p[1] / p[3]);
        out[i * 4 + 2] = to8(p[2] / p[3]);
        out[i * 4 + 3] = a;
    }
    return out;
}

// Padded one pixel below and two above, the upper edge being exclusive as glow's loops use it, to
// take in the anti-aliased fringe; centre 8, radius 6.3 gives 0 to 17.
Bounds around(Vec c, double r) {
    return {static_cast<int>(std::floor(c.x - r - 1)), static_cast<int>(std::floor(c.y - r - 1)),
            static_cast<int>(std::ceil(c.x + r + 2)), static_cast<int>(std::ceil(c.y + r + 2))};
}
Bounds spanning(Vec a, Vec b, double r) {
    return {static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1)),
            static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1)),
            static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 2)),
            static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 2))};
}
void line(Canvas& c, Vec a, Vec b, double halfWidth, Colour col) {
    c.fill([=](Vec p) { return sdCapsule(p, a, b, halfWidth); }, col, spanning(a, b, halfWidth));
}
void disc(Canvas& c, Vec centre, double r, Colour col) {
    c.fill([=](Vec p) { return sdCircle(p, centre, r); }, col, around(centre, r));
}
void ring(Canvas& c, Vec centre, double inner, double outer, Colour col) {
    c.fill([=](Vec p) { return sdRing(p, centre, inner, outer); }, col, around(centre, outer));
}
void polygon(Canvas& c, const std::vector<Vec>& poly, Colour col) {
    Vec lo = poly[0], hi = poly[0];
    for (const Vec& v : poly) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y)};
    }
    c.fill([&](Vec p) { return sdPolygon(p, poly); }, col, spanning(lo, hi, 0));
}
// A radial glow of light, brightest at the centre.
void glow(Canvas& c, Vec centre, double r, Colour col) {
    const Bounds b = around(centre, r);
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, c.height()); ++y) {
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, c.width()); ++x) {
            const double d = length(Vec{x + 0.5, y + 0.5} - centre) / r;
            if (d >= 1) continue;
            // Falloff is quadratic: halfway out, at d = 0.5, the light is a quarter of col.a.
            const double k = (1 - d) * (1 - d);
            c.addLight(x, y, withAlpha(col, col.a * k));
        }
    }
}

bool encodePng(const Canvas& canvas, int alphaFloor, std::vector<uint8_t>& out, std::string& error) {
    const std::vector<uint8_t> pixels = canvas.toRgba8(alphaFloor);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    const png_int_32 stride = canvas.width() * 4;
    // The first call, with no buffer, only reports the encoded size; the second writes into a
    // buffer of that size, and out is then trimmed to what was written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), stride, nullptr)) {
        error = std::string("PNG encoding failed: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), stride, nullptr)) {
        error = std::string("PNG encoding failed: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    png_image_free(&image);
    return true;
}

}  // namespace standins
