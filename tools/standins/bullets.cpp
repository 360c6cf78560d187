// The nineteen bullet sheets: eight frames of one kind side by side, frame k
// in colour k. Every frame points "up" (the game turns a bullet by its
// direction plus a quarter turn), and every pixel outside the shape is fully
// transparent, since any pixel with alpha registers as a hit.
#include <cmath>
#include <functional>
#include <string>

#include "canvas.h"
#include "internal.h"
#include "output.h"

namespace standins {
namespace {

// Red, orange, yellow, green, cyan, blue, purple, white.
const Colour kBulletColours[8] = {
    rgb(1.00, 0.16, 0.18), rgb(1.00, 0.55, 0.08), rgb(1.00, 0.90, 0.12), rgb(0.20, 0.88, 0.25),
    rgb(0.10, 0.85, 0.95), rgb(0.18, 0.32, 1.00), rgb(0.68, 0.22, 1.00), rgb(0.80, 0.80, 0.86),
};
const Colour kWhite = rgb(1, 1, 1);

// Fringes fainter than this are dropped: a pixel too faint to see should not
// be able to hit either.
constexpr int kAlphaFloor = 24;

using DrawFrame = std::function<void(Canvas&, Colour)>;

struct Sheet {
    const char* file;
    int w, h;
    DrawFrame draw;
};

Colour lighter(Colour c, double t) { return mix(c, kWhite, t); }
Colour darker(Colour c, double t) { return mix(c, rgb(0, 0, 0, c.a), t); }

// A ball: coloured rim, lighter body and a white core.
void ball(Canvas& c, Vec o, double r, Colour col) {
    c.fill([=](Vec p) { return sdCircle(p, o, r); },
           [=](Vec p) {
               const double t = length(p - o) / r;
               return t < 0.45 ? kWhite : mix(lighter(col, 0.55), col, std::min(1.0, (t - 0.45) / 0.4));
           },
           around(o, r));
}

void small(Canvas& c, Colour col) {  // 16 x 16; also the ship's hit shape
    ball(c, {8, 8}, 6.3, col);
}

void barrier(Canvas& c, Colour col) {  // 28 x 30: a shield bubble
    const Vec o{14, 15};
    c.fill([=](Vec p) { return sdEllipse(p, o, 12.2, 13.2); }, withAlpha(lighter(col, 0.2), 0.45), c.all());
    c.fill([=](Vec p) { return std::abs(sdEllipse(p, o, 11.2, 12.2)) - 1.3; }, col, c.all());
    c.fill([=](Vec p) { return sdCapsule(p, {9, 7}, {14, 5.2}, 1.3); }, kWhite, c.all());
}

void spark(Canvas& c, Colour col, Vec o, double outer, double inner, int points, double glowR) {
    disc(c, o, glowR, withAlpha(col, 0.5));
    polygon(c, starPolygon(o, points, outer, inner), col);
    polygon(c, starPolygon(o, points, outer * 0.5, inner * 0.5), kWhite);
}

void sparkSmall(Canvas& c, Colour col) {  // 38 x 38: four-pointed sparkle
    spark(c, col, {19, 19}, 17, 4.5, 4, 8);
}

void sparkBig(Canvas& c, Colour col) {  // 76 x 76: eight points, long ones on the axes
    const Vec o{38, 38};
    disc(c, o, 15, withAlpha(col, 0.5));
    std::vector<Vec> star;
    for (int i = 0; i < 16; ++i) {
        const double r = (i % 2) ? 7.5 : (i % 4 == 0 ? 36 : 19);
        star.push_back(polar(o, r, i / 16.0));
    }
    polygon(c, star, col);
    for (Vec& v : star) v = o + (v - o) * 0.45;
    polygon(c, star, kWhite);
}

void kome(Canvas& c, Colour col) {  // 18 x 31: a rice grain, narrower at the front
    std::vector<Vec> egg;
    for (int i = 0; i < 48; ++i) {
        const double t = i / 48.0 * 2 * kPi;
        egg.push_back({9 + 7.6 * std::sin(t) * (1 - 0.22 * std::cos(t)), 15.5 - 14.3 * std::cos(t)});
    }
    polygon(c, egg, col);
    c.fill([](Vec p) { return sdEllipse(p, {9, 16.5}, 3.2, 8.5); }, kWhite, c.all());
}

void stick(Canvas& c, Colour col, Vec top, Vec bottom, double r, bool darkOutline) {
    if (darkOutline) line(c, top, bottom, r, rgb(0.08, 0.05, 0.1));
    const double inner = darkOutline ? r - 1.6 : r;
    c.fill([=](Vec p) { return sdCapsule(p, top, bottom, inner); },
           [=](Vec p) {
               // puffed ridges along the stick and a highlight on its left
               const double ridge = 0.5 + 0.5 * std::cos((p.y - top.y) * 2 * kPi / 6);
               const double side = (p.x - top.x) / inner;
               Colour k = mix(col, lighter(col, 0.45), ridge * 0.6);
               if (side < -0.2 && side > -0.65) k = lighter(k, 0.6);
               return k;
           },
           spanning(top, bottom, inner));
}

void umaibo(Canvas& c, Colour col) {  // 64 x 64: a long stick standing up
    stick(c, col, {32, 8}, {32, 56}, 7, false);
}

void kodama(Canvas& c, Colour col) {  // 32 x 32: a glowing orb
    const Vec o{16, 16};
    c.fill([=](Vec p) { return sdCircle(p, o, 14.2); },
           [=](Vec p) {
               const double t = length(p - o) / 14.2;
               if (t < 0.35) return kWhite;
               return withAlpha(mix(lighter(col, 0.5), col, (t - 0.35) / 0.65), 1.0 - 0.6 * (t - 0.35) / 0.65);
           },
           c.all());
}

void yosei(Canvas& c, Colour col) {  // 54 x 54: a fairy, head to the front
    const Colour wing = withAlpha(lighter(col, 0.35), 0.6);
    for (int s : {-1, 1}) {
        const double a = 0.5 * s;
        const Vec upper{27 + s * 13.0, 21}, lower{27 + s * 11.0, 35};
        c.fill([=](Vec p) {
                   const Vec q = p - upper;
                   const double ca = std::cos(a), sa = std::sin(a);
                   return sdEllipse({q.x * ca + q.y * sa, -q.x * sa + q.y * ca}, {0, 0}, 11, 6.5);
               },
               wing, c.all());
        c.fill([=](Vec p) {
                   const Vec q = p - lower;
                   const double ca = std::cos(-a), sa = std::sin(-a);
                   return sdEllipse({q.x * ca + q.y * sa, -q.x * sa + q.y * ca}, {0, 0}, 8.5, 5);
               },
               wing, c.all());
    }
    c.fill([](Vec p) { return sdEllipse(p, {27, 33}, 6.5, 12); }, col, c.all());  // dress
    disc(c, {27, 16}, 7, lighter(col, 0.7));                                          // head
    disc(c, {27, 14.5}, 3, kWhite);
}

void ringShot(Canvas& c, Colour col) {  // 36 x 36: a hollow ring
    const Vec o{18, 18};
    ring(c, o, 10.5, 16.3, col);
    ring(c, o, 12.6, 14.2, kWhite);
}

void teardrop(Canvas& c, Colour col, Vec tip, Vec centre, double r, double coreScale) {
    const double d = centre.y - tip.y;
    const double ty = centre.y - r * r / d, tx = r * std::sqrt(1 - r * r / (d * d));
    const std::vector<Vec> cone{tip, {centre.x + tx, ty}, {centre.x - tx, ty}};
    auto shape = [=](double s) {
        return [=](Vec p) {
            const Vec q = centre + (p - centre) * (1 / s);
            return sdUnion(sdCircle(q, centre, r), sdPolygon(q, cone)) * s;
        };
    };
    c.fill(shape(1.0), col, c.all());
    c.fill(shape(coreScale), kWhite, c.all());
}

void ame(Canvas& c, Colour col) {  // 30 x 57: a raindrop, tip to the front
    teardrop(c, col, {15, 2.5}, {15, 42}, 12.5, 0.5);
}

void tama(Canvas& c, Colour col) {  // 62 x 62: a big shaded ball
    const Vec o{31, 31};
    c.fill([=](Vec p) { return sdCircle(p, o, 28.5); },
           [=](Vec p) {
               const double t = length(p - Vec{25, 24}) / 36;
               return mix(lighter(col, 0.85), darker(col, 0.25), std::clamp(t, 0.0, 1.0));
           },
           c.all());
    ring(c, o, 25.5, 28.5, darker(col, 0.35));
    c.fill([](Vec p) { return sdEllipse(p, {23, 19}, 7, 4.5); }, withAlpha(kWhite, 0.9), c.all());
}

void odama(Canvas& c, Colour col) {  // 108 x 108: a big ball in a halo
    const Vec o{54, 54};
    c.fill([=](Vec p) { return sdCircle(p, o, 51.5); },
           [=](Vec p) { return withAlpha(col, 0.55 - 0.4 * std::clamp((length(p - o) - 38) / 14, 0.0, 1.0)); },
           c.all());
    ball(c, o, 38, col);
}

void laser(Canvas& c, Colour col) {  // 12 x 240: a beam along the frame
    line(c, {6, 5}, {6, 235}, 5.2, col);
    line(c, {6, 7}, {6, 233}, 2.2, kWhite);
}

void ofuda(Canvas& c, Colour col) {  // 28 x 32: a paper talisman
    c.fill([](Vec p) { return sdBox(p, {14, 16}, {9, 14.5}, 1); }, col, c.all());
    c.fill([](Vec p) { return sdBox(p, {14, 16}, {6.5, 12}, 0.5); }, lighter(col, 0.85), c.all());
    const Colour ink = darker(col, 0.45);
    ring(c, {14, 10}, 2.4, 3.6, ink);
    line(c, {14, 15}, {14, 25}, 1.0, ink);
    line(c, {10.5, 19}, {17.5, 19}, 0.9, ink);
    line(c, {11, 23}, {17, 23}, 0.9, ink);
}

void star(Canvas& c, Colour col) {  // 34 x 34: five points, one to the front
    const Vec o{17, 18};
    polygon(c, starPolygon(o, 5, 16, 6.6), col);
    polygon(c, starPolygon(o, 5, 7.5, 3.1), kWhite);
}

void rain(Canvas& c, Colour col) {  // 20 x 34: a thin streak, head to the front
    c.fill([](Vec p) { return sdEllipse(p, {10, 17}, 4.4, 15.3); },
           [=](Vec p) { return withAlpha(col, 1.0 - 0.55 * std::clamp((p.y - 17) / 16, 0.0, 1.0)); }, c.all());
    c.fill([](Vec p) { return sdEllipse(p, {10, 12}, 1.8, 8); }, kWhite, c.all());
}

void rainbow(Canvas& c, Colour col) {  // 20 x 20: a diamond of all hues with a rim in its colour
    const Vec o{10, 10};
    const std::vector<Vec> diamond{{10, 1.3}, {18.7, 10}, {10, 18.7}, {1.3, 10}};
    c.fill([&](Vec p) { return sdPolygon(p, diamond); }, col, c.all());
    c.fill([&](Vec p) { return sdPolygon(o + (p - o) * (1 / 0.7), diamond) * 0.7; },
           [=](Vec p) { return lighter(hsv(std::atan2(p.y - o.y, p.x - o.x) / (2 * kPi), 0.8, 1.0), 0.2); },
           c.all());
    disc(c, o, 2, kWhite);
}

void bkumaibo(Canvas& c, Colour col) {  // 28 x 40: a short stick with a dark outline
    stick(c, col, {14, 7}, {14, 33}, 6.3, true);
}

void moon(Canvas& c, Colour col) {  // 320 x 320: a cratered moon in a halo
    const Vec o{160, 160};
    c.fill([=](Vec p) { return sdCircle(p, o, 157); },
           [=](Vec p) { return withAlpha(col, 0.45 - 0.3 * std::clamp((length(p - o) - 146) / 11, 0.0, 1.0)); },
           c.all());
    c.fill([=](Vec p) { return sdCircle(p, o, 146); },
           [=](Vec p) {
               // the lit side faces the front; the far side is in shadow
               const double shade = std::clamp((length(p - Vec{o.x, o.y - 60}) - 120) / 60, 0.0, 1.0);
               return mix(lighter(col, 0.75), darker(col, 0.35), shade);
           },
           c.all());
    Rng rng(18);
    for (int i = 0; i < 14; ++i) {
        const Vec p = polar(o, rng.range(10, 115), rng.uniform());
        const double r = rng.range(7, 22);
        disc(c, p, r, withAlpha(darker(col, 0.3), 0.55));
        ring(c, p, r - 2, r, withAlpha(lighter(col, 0.6), 0.5));
    }
}

const Sheet kSheets[] = {
    {"00.small.png", 16, 16, small},          {"01.barrier.png", 28, 30, barrier},
    {"02.sparkSmall.png", 38, 38, sparkSmall}, {"03.kome.png", 18, 31, kome},
    {"04.umaibo.png", 64, 64, umaibo},        {"05.sparkBig.png", 76, 76, sparkBig},
    {"06.kodama.png", 32, 32, kodama},        {"07.yosei.png", 54, 54, yosei},
    {"08.ring.png", 36, 36, ringShot},        {"09.ame.png", 30, 57, ame},
    {"10.tama.png", 62, 62, tama},            {"11.odama.png", 108, 108, odama},
    {"12.laser.png", 12, 240, laser},         {"13.ofuda.png", 28, 32, ofuda},
    {"14.star.png", 34, 34, star},            {"15.rain.png", 20, 34, rain},
    {"16.rainbow.png", 20, 20, rainbow},      {"17.bkumaibo.png", 28, 40, bkumaibo},
    {"18.moon.png", 320, 320, moon},
};

}  // namespace

bool makeBulletSheets(const std::string& root, std::string& error) {
    for (const Sheet& s : kSheets) {
        Canvas sheet(s.w * 8, s.h);
        for (int k = 0; k < 8; ++k) {
            // Each frame is drawn on its own canvas, so nothing spills into its neighbours.
            Canvas frame(s.w, s.h);
            s.draw(frame, kBulletColours[k]);
            sheet.paste(frame, k * s.w, 0);
        }
        if (!writePng(root + "/dat/image/bullet/" + s.file, sheet, kAlphaFloor, error)) return false;
    }
    return true;
}

}  // namespace standins
