// Textured triangles filled as SDL's software renderer fills them: corners
// taken to whole pixels (twice as fine on the surface, so that pixel centres
// fall on the grid), edge functions stepped along each row, the top-left
// rule for shared edges, the texel found by interpolating whole texel
// corners, and the colour blended by the texel's alpha with truncation.
#include "platform/detail/triangle_fill.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform::detail {
namespace {

// Surface coordinates carry one bit below the pixel.
constexpr int kFineBits = 1;

struct Point {
    int x, y;
};

int64_t cross(const Point& a, const Point& b, int x, int y) {
    return int64_t{b.x - a.x} * (y - a.y) - int64_t{b.y - a.y} * (x - a.x);
}

// n / d rounded down (d > 0), with the remainder, stepped along a row by
// adding a fixed amount: where n is not negative this is the division
// SDL makes, without a division per pixel.
struct SteppedQuotient {
    int64_t q, r, stepQ, stepR, d;
    SteppedQuotient(int64_t n, int64_t step, int64_t divisor) : d(divisor) {
        split(n, q, r);
        split(step, stepQ, stepR);
    }
    void split(int64_t n, int64_t& quotient, int64_t& rest) const {
        quotient = n / d;
        rest = n % d;
        if (rest < 0) {
            rest += d;
            --quotient;
        }
    }
    void next() {
        q += stepQ;
        r += stepR;
        if (r >= d) {
            r -= d;
            ++q;
        }
    }
};

// a / b rounded down, for b > 0.
int64_t floorDivide(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Narrows [first, last] to the columns where row + x * step + bias >= 0.
void keepInside(int64_t row, int64_t step, int bias, int64_t& first, int64_t& last) {
    const int64_t need = -bias - row;  // x * step >= need
    if (step > 0) {
        first = std::max(first, -floorDivide(-need, step));
    } else if (step < 0) {
        last = std::min(last, floorDivide(-need, -step));
    } else if (need > 0) {
        last = first - 1;
    }
}

bool topLeft(const Point& a, const Point& b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

}  // namespace

void blendTexturedTriangle(const Picture& picture, const Vertex* corners, SDL_Surface* dst, const SDL_Rect& clip) {
    Point s[3], d[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = {static_cast<int>(corners[i].u * picture.width), static_cast<int>(corners[i].v * picture.height)};
        d[i] = {static_cast<int>(corners[i].x) * (1 << kFineBits), static_cast<int>(corners[i].y) * (1 << kFineBits)};
    }
    // Texel corners are interpolated up to the largest included, so those
    // on the far side step back by one.
    {
        const int minX = std::min({s[0].x, s[1].x, s[2].x}), maxX = std::max({s[0].x, s[1].x, s[2].x});
        const int minY = std::min({s[0].y, s[1].y, s[2].y}), maxY = std::max({s[0].y, s[1].y, s[2].y});
        for (Point& p : s) {
            if (maxX > minX && p.x == maxX) --p.x;
            if (maxY > minY && p.y == maxY) --p.y;
        }
    }
    const int minX = std::min({d[0].x, d[1].x, d[2].x}), maxX = std::max({d[0].x, d[1].x, d[2].x});
    const int minY = std::min({d[0].y, d[1].y, d[2].y}), maxY = std::max({d[0].y, d[1].y, d[2].y});
    SDL_Rect box{minX >> kFineBits, minY >> kFineBits, (maxX - minX) >> kFineBits, (maxY - minY) >> kFineBits};
    const SDL_Rect surface{0, 0, dst->w, dst->h};
    if (!SDL_IntersectRect(&box, &surface, &box) || !SDL_IntersectRect(&box, &clip, &box)) return;

    int64_t area = cross(d[0], d[1], d[2].x, d[2].y);
    if (area == 0) return;
    const bool clockwise = area > 0;
    area = std::llabs(area);

    int64_t stepX0 = int64_t{d[1].y - d[2].y} << kFineBits, stepY0 = int64_t{d[2].x - d[1].x} << kFineBits;
    int64_t stepX1 = int64_t{d[2].y - d[0].y} << kFineBits, stepY1 = int64_t{d[0].x - d[2].x} << kFineBits;
    int64_t stepX2 = int64_t{d[0].y - d[1].y} << kFineBits, stepY2 = int64_t{d[1].x - d[0].x} << kFineBits;
    // Pixel centres.
    const int px = (box.x << kFineBits) + (1 << kFineBits) / 2;
    const int py = (box.y << kFineBits) + (1 << kFineBits) / 2;
    int64_t row0 = cross(d[1], d[2], px, py), row1 = cross(d[2], d[0], px, py), row2 = cross(d[0], d[1], px, py);
    if (!clockwise) {
        stepX0 = -stepX0, stepY0 = -stepY0, stepX1 = -stepX1, stepY1 = -stepY1, stepX2 = -stepX2, stepY2 = -stepY2;
        row0 = -row0, row1 = -row1, row2 = -row2;
    }
    const int bias0 = topLeft(d[1], d[2], clockwise) ? 0 : -1;
    const int bias1 = topLeft(d[2], d[0], clockwise) ? 0 : -1;
    const int bias2 = topLeft(d[0], d[1], clockwise) ? 0 : -1;
    const int64_t s2s0x = s[0].x - s[2].x, s2s1x = s[1].x - s[2].x;
    const int64_t s2s0y = s[0].y - s[2].y, s2s1y = s[1].y - s[2].y;
    const int64_t baseX = int64_t{s[2].x} * area, baseY = int64_t{s[2].y} * area;

    auto* rowPixels = static_cast<uint8_t*>(dst->pixels) + static_cast<std::ptrdiff_t>(box.y) * dst->pitch;
    for (int y = 0; y < box.h; ++y, rowPixels += dst->pitch) {
        // The row's pixels inside all three edges, found at once rather than
        // tested pixel by pixel.
        int64_t first = 0, last = box.w - 1;
        keepInside(row0, stepX0, bias0, first, last);
        keepInside(row1, stepX1, bias1, first, last);
        keepInside(row2, stepX2, bias2, first, last);
        const int64_t w0 = row0 + first * stepX0, w1 = row1 + first * stepX1;
        SteppedQuotient texelX(w0 * s2s0x + w1 * s2s1x + baseX, stepX0 * s2s0x + stepX1 * s2s1x, area);
        SteppedQuotient texelY(w0 * s2s0y + w1 * s2s1y + baseY, stepX0 * s2s0y + stepX1 * s2s1y, area);
        auto* out = reinterpret_cast<uint32_t*>(rowPixels) + box.x;
        for (int64_t x = first; x <= last; ++x, texelX.next(), texelY.next()) {
            // Inside, the texel corners' weights are not negative, so
            // rounding down is SDL's truncation.
            const int sx = static_cast<int>(texelX.q);
            const int sy = static_cast<int>(texelY.q);
            if (sx < 0 || sy < 0 || sx >= picture.width || sy >= picture.height) continue;
            const uint8_t* t = picture.rgba.data() + (static_cast<std::size_t>(sy) * picture.width + sx) * 4;
            uint32_t r = t[0], g = t[1], b = t[2];
            const uint32_t a = t[3];
            // A clear texel leaves the pixel as it is, an opaque one replaces it.
            if (a == 0) continue;
            if (a == 255) {
                out[x] = 0xff000000u | (r << 16) | (g << 8) | b;
                continue;
            }
            {
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            const uint32_t p = out[x];
            const uint32_t keep = 255 - a;
            const uint32_t dr = r + keep * ((p >> 16) & 0xff) / 255;
            const uint32_t dg = g + keep * ((p >> 8) & 0xff) / 255;
            const uint32_t db = b + keep * (p & 0xff) / 255;
            const uint32_t da = a + keep * (p >> 24) / 255;
            out[x] = (da << 24) | (dr << 16) | (dg << 8) | db;
        }
        row0 += stepY0;
        row1 += stepY1;
        row2 += stepY2;
    }
}

}  // namespace platform::detail
