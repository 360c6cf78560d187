// Pictures other than the bullet sheets: the ship's 23 body frames, the title
// screen, the boss, its HP rings, the hit mark, the spare-life icon and the
// HUD's two magic circles.
#include <array>
#include <cmath>
#include <string>

#include "canvas.h"
#include "internal.h"
#include "output.h"

namespace standins {

// Encodes first, so a failed encode writes nothing; encode errors get the path in front, while
// write errors come from writeFileAtomic.
bool writePng(const std::string& path, const Canvas& canvas, int alphaFloor, std::string& error) {
    std::vector<uint8_t> png;
    if (!encodePng(canvas, alphaFloor, png, error)) {
        error = path + ": " + error;
        return false;
    }
    return writeFileAtomic(path, png, error);
}

namespace {

// ---------------------------------------------------------------- the ship

constexpr int kShipW = 48, kShipH = 64;

// bank: -1 rolled fully left .. 1 fully right; pitch: -1 braking (moving
// down) .. 1 full thrust (moving up); flicker: 0..2 animates the flame.
Canvas drawShip(double bank, double pitch, int flicker) {
    // Painted back to front: exhaust, wings with their lights, hull, canopy.
    Canvas c(kShipW, kShipH);
    // The centre line slides 2 px per unit of bank, e.g. to 26 at bank 1.
    const double cx = 24 + 2.0 * bank;
    // e.g. full thrust with flicker 1 gives 8 + 4 + 2.5 = 14.5 px; braking with flicker 0 gives 4
    // px.
    const double flameLen = 8 + 4 * pitch + std::array<double, 3>{0, 2.5, 1.2}[flicker % 3];
    // Exhaust first, so the hull covers its root.
    for (double side : {-3.0, 3.0}) {
        const Vec root{cx + side, 49};
        const Vec tip{cx + side, 49 + flameLen};
        // The capsule radius tapers from 2.6 at the root to 1.8 at the tip while the colour fades
        // from pale yellow to orange at alpha 0.8.
        c.fill([=](Vec p) { return sdCapsule(p, root, tip, 2.6 - 0.8 * ((p.y - 49) / flameLen)); },
               [=](Vec p) { return mix(rgb(1, 0.95, 0.6), rgb(1, 0.35, 0.05, 0.8), std::clamp((p.y - 49) / flameLen, 0.0, 1.0)); },
               spanning(root, tip, 3));
    }
    // Wings: the one on the side the ship rolls towards dips, looks shorter and darker.
    const double leftSpan = 20 * (1 - 0.45 * std::max(0.0, -bank)) + 2 * std::max(0.0, bank);
    // e.g. at bank 1 the left wing spans 20 + 2 = 22 px and the right 20 × 0.55 = 11 px; at bank 0
    // both are 20.
    const double rightSpan = 20 * (1 - 0.45 * std::max(0.0, bank)) + 2 * std::max(0.0, -bank);
    const double lift = 0.12 * pitch;
    const Colour wingBase = rgb(0.30, 0.42, 0.85);
    for (int s : {-1, 1}) {
        const double span = s < 0 ? leftSpan : rightSpan;
        const double shade = 1.0 + 0.35 * bank * s + lift;  // lit when raised
        // Each channel is capped at 1, e.g. blue 0.85 × 1.35 gives 1.
        const Colour col = rgb(std::min(1.0, wingBase.r * shade), std::min(1.0, wingBase.g * shade),
                               std::min(1.0, wingBase.b * shade));
        // A quad from the hull out to the tip, whose trailing edge rises 2 px per unit of pitch.
        std::vector<Vec> wing{{cx + s * 3.0, 22}, {cx + s * (3.0 + span), 38 - 2 * pitch},
                              {cx + s * (3.0 + span), 44 - 2 * pitch}, {cx + s * 4.0, 45}};
        polygon(c, wing, col);
        // wing-tip light
        disc(c, {cx + s * (2.0 + span), 41 - 2 * pitch}, 1.6, s < 0 ? rgb(1, 0.3, 0.3) : rgb(0.3, 1, 0.4));
    }
    // Hull, lit from the raised side.
    const std::vector<Vec> hull{{cx, 3}, {cx + 5, 17}, {cx + 6.5, 43}, {cx + 4, 51},
                                {cx - 4, 51}, {cx - 6.5, 43}, {cx - 5, 17}};
    c.fill([&](Vec p) { return sdPolygon(p, hull); },
           [=](Vec p) {
               // Across the hull t shifts with bank and pitch; at bank 0 it is a flat 0.5 + 0.1 ×
               // pitch.
               const double t = std::clamp((p.x - cx) / 7.0 * -bank * 0.5 + 0.5 + 0.1 * pitch, 0.0, 1.0);
               // Towards the tail the colour moves up to half way to the shadow tone.
               const double v = std::clamp((p.y - 3) / 48.0, 0.0, 1.0);
               return mix(mix(rgb(0.55, 0.6, 0.78), rgb(0.92, 0.94, 1.0), t), rgb(0.45, 0.5, 0.7), v * 0.5);
           },
           Bounds{0, 0, kShipW, kShipH});
    // Canopy
    c.fill([=](Vec p) { return sdEllipse(p, {cx + 0.8 * bank, 20}, 2.6, 5.5); },
           [=](Vec p) { return mix(rgb(0.7, 1, 1), rgb(0.1, 0.5, 0.9), std::clamp((p.y - 15) / 10, 0.0, 1.0)); },
           Bounds{0, 0, kShipW, kShipH});
    return c;
}

// One body frame: its file name and the pose handed to drawShip.
struct ShipFrame {
    const char* name;
    double bank, pitch;
    int flicker;
};

// Same order as the game's body table.
const ShipFrame kShipFrames[] = {
    {"seishi1", 0, 0, 0},      {"seishi2", 0, 0, 1},      {"seishi3", 0, 0, 2},
    {"hidari2-1", -1, 0, 0},   {"hidari2-2", -1, 0, 1},   {"hidari2-3", -1, 0, 2},
    {"migi2-1", 1, 0, 0},      {"migi2-2", 1, 0, 1},      {"migi2-3", 1, 0, 2},
    {"shita2-1", 0, -1, 0},    {"shita2-2", 0, -1, 1},    {"shita2-3", 0, -1, 2},
    {"ue2-1", 0, 1, 0},        {"ue2-2", 0, 1, 1},        {"ue2-3", 0, 1, 2},
    {"hidari1-1", -0.3, 0, 0}, {"hidari1-2", -0.6, 0, 1}, {"hidari1-3", -0.85, 0, 2},
    {"migi1-1", 0.3, 0, 0},    {"migi1-2", 0.6, 0, 1},    {"migi1-3", 0.85, 0, 2},
    {"shita1", 0, -0.5, 0},    {"ue1", 0, 0.5, 0},
};

// ---------------------------------------------------------------- title

Canvas drawTitle() {
    constexpr int W = 1280, H = 960;
    // Painted back to front: sky, stars, halo, spectrum, rings, note, waves, rule; the sky's
    // distance of −1 gives full coverage, so it replaces every pixel.
    Canvas c(W, H);
    // Night-sky gradient; the band under y 860 stays plain for the prompt.
    c.fill([](Vec) { return -1.0; },
           [](Vec p) {
               // From dark blue to purple over the top 60 % of the height, then back to near black
               // at the bottom.
               const double t = p.y / H;
               if (t < 0.6) return mix(rgb(0.02, 0.02, 0.10), rgb(0.13, 0.04, 0.24), t / 0.6);
               return mix(rgb(0.13, 0.04, 0.24), rgb(0.03, 0.02, 0.09), (t - 0.6) / 0.4);
           },
           c.all());
    // Seed 7 fixes the star field; stars stay above y 820.
    Rng rng(7);
    for (int i = 0; i < 420; ++i) {
        const Vec s{rng.range(0, W), rng.range(0, 820)};
        const double r = rng.range(1.0, 3.2), bright = rng.range(0.25, 0.9);
        glow(c, s, r, rgb(0.8, 0.85, 1.0, bright));
    }
    const Vec centre{640, 400};
    glow(c, centre, 360, rgb(0.35, 0.15, 0.55, 0.6));
    // A circular spectrum: bars whose lengths follow a few overlaid waves.
    constexpr int kBars = 96;
    for (int i = 0; i < kBars; ++i) {
        const double t = static_cast<double>(i) / kBars;
        // Bar lengths run from 30 px up to at most 115 px (30 + 60 + 25).
        const double len = 30 + 60 * std::abs(std::sin(t * 2 * kPi * 3)) * (0.6 + 0.4 * std::sin(t * 2 * kPi * 7 + 1)) +
                           25 * std::abs(std::sin(t * 2 * kPi * 11 + 0.5));
        // Bars start at radius 172, just outside the rings drawn next.
        const Vec a = polar(centre, 172, t), b = polar(centre, 172 + len, t);
        line(c, a, b, 3.2, hsv(0.83 + 0.35 * t, 0.65, 1.0, 0.9));
    }
    ring(c, centre, 158, 163, rgb(0.95, 0.85, 1.0, 0.9));
    ring(c, centre, 140, 142, rgb(0.8, 0.6, 1.0, 0.6));
    c.fill([=](Vec p) { return sdCircle(p, centre, 138); },
           [=](Vec p) { return mix(rgb(0.45, 0.2, 0.7, 0.55), rgb(0.1, 0.05, 0.25, 0.35), length(p - centre) / 138); },
           around(centre, 138));
    // An eighth note in the middle of the ring.
    c.fill([=](Vec p) {
               const Vec q = p - Vec{centre.x - 22, centre.y + 50};
               const double ca = std::cos(0.45), sa = std::sin(0.45);
               // The point is turned by 0.45 radians into the note head's frame, which tilts the
               // ellipse.
               return sdEllipse({q.x * ca + q.y * sa, -q.x * sa + q.y * ca}, {0, 0}, 36, 25);
           },
           rgb(1, 0.92, 1.0), around({centre.x - 22, centre.y + 50}, 40));
    // The stem rises from the head's right side, with the flag polygon at its top.
    line(c, {centre.x + 9, centre.y + 40}, {centre.x + 9, centre.y - 95}, 5, rgb(1, 0.92, 1.0));
    polygon(c, {{centre.x + 5, centre.y - 100}, {centre.x + 65, centre.y - 55}, {centre.x + 55, centre.y - 25},
                {centre.x + 14, centre.y - 60}},
            rgb(1, 0.92, 1.0));
    // Three sound waves sweeping across the lower half.
    for (int w = 0; w < 3; ++w) {
        const double amp = 30 + 14 * w, base = 700 + 22 * w, freq = 2.5 + w;
        // opaque, so the joints of the segments do not show as beads
        const Colour col = hsv(0.55 + 0.12 * w, 0.6, 0.6);
        Vec prev{0, base};
        for (int x = 8; x <= W; x += 8) {
            const double u = static_cast<double>(x) / W;
            // The sin(u π) envelope pins each wave to its base line at both sides of the picture;
            // segments are 8 px apart.
            const Vec cur{static_cast<double>(x), base + amp * std::sin(u * 2 * kPi * freq + w) * std::sin(u * kPi)};
            line(c, prev, cur, 1.6, col);
            prev = cur;
        }
    }
    line(c, {80, 848}, {1200, 848}, 1.0, rgb(0.7, 0.6, 1.0, 0.5));
    return c;
}

// ---------------------------------------------------------------- boss

Canvas drawBoss() {
    Canvas c(300, 300);
    const Vec o{150, 150};
    ring(c, o, 127, 131, rgb(0.75, 0.45, 1.0, 0.9));
    for (int i = 0; i < 8; ++i) {
        const double a = i / 8.0;
        // Eight petals, each a dark outer diamond with a smaller light one drawn on top.
        polygon(c, {polar(o, 40, a), polar(o, 82, a - 0.045), polar(o, 120, a), polar(o, 82, a + 0.045)},
                rgb(0.9, 0.3, 0.75));
        polygon(c, {polar(o, 50, a), polar(o, 82, a - 0.02), polar(o, 108, a), polar(o, 82, a + 0.02)},
                rgb(1, 0.75, 0.95));
        // Spokes sit half way between petals, 1/16 turn on.
        const double b = a + 1 / 16.0;
        line(c, polar(o, 52, b), polar(o, 92, b), 4, rgb(0.55, 0.35, 0.95));
    }
    // Twelve beads on the outer ring, light at their centres and darker outwards.
    for (int i = 0; i < 12; ++i) {
        const Vec p = polar(o, 129, i / 12.0);
        c.fill([=](Vec q) { return sdCircle(q, p, 9); },
               [=](Vec q) { return mix(rgb(1, 0.9, 1), rgb(0.8, 0.2, 0.6), length(q - p) / 9); }, around(p, 9));
    }
    c.fill([=](Vec p) { return sdCircle(p, o, 48); },
           [=](Vec p) {
               // The highlight sits up and left of the centre, so the core looks lit from there.
               const double t = length(p - Vec{o.x - 10, o.y - 12}) / 60;
               return mix(rgb(1, 0.95, 1), rgb(0.55, 0.1, 0.5), std::clamp(t, 0.0, 1.0));
           },
           around(o, 48));
    ring(c, o, 30, 34, rgb(0.3, 0.05, 0.35));
    disc(c, {o.x, o.y - 4}, 10, rgb(1, 0.85, 0.3));
    return c;
}

Canvas drawHpRing(bool backSpell) {
    Canvas c(320, 320);
    const Vec o{160, 160};
    if (!backSpell) {
        c.fill([=](Vec p) { return sdRing(p, o, 140, 152); },
               [=](Vec p) {
                   // t is 0 on the middle radius 146 and 1 at the ring's edges 6 px away.
                   const double t = std::abs(length(p - o) - 146) / 6;
                   return mix(rgb(1, 0.75, 0.8), rgb(0.85, 0.1, 0.3), t);
               },
               c.all());
    } else {
        ring(c, o, 144, 148, rgb(1, 0.95, 0.75));
        for (int i = 0; i < 72; ++i) {
            const double a = i / 72.0;
            // 72 ticks, every sixth one longer, giving 12 long ones.
            line(c, polar(o, 152, a), polar(o, i % 6 == 0 ? 158 : 155, a), 1.1, rgb(1, 0.85, 0.4));
        }
        ring(c, o, 135, 137, rgb(1, 0.85, 0.4, 0.8));
    }
    return c;
}

Canvas drawHpBar() {
    Canvas c(320, 16);
    // A rounded bar 2 px in from every side, red at the left turning yellow at the right.
    c.fill([](Vec p) { return sdBox(p, {160, 8}, {158, 6}, 5); },
           [](Vec p) { return mix(rgb(1, 0.2, 0.3), rgb(1, 0.85, 0.3), p.x / 320); }, c.all());
    return c;
}

Canvas drawBoard() {
    Canvas c(320, 960);
    c.fill([](Vec p) { return sdBox(p, {160, 480}, {158, 478}, 12); },
           [](Vec p) { return mix(rgb(0.10, 0.06, 0.22, 0.85), rgb(0.04, 0.03, 0.12, 0.85), p.y / 960); }, c.all());
    // The absolute distance minus 1.2 turns the inset box into an outline 2.4 px wide.
    c.fill([](Vec p) { return std::abs(sdBox(p, {160, 480}, {150, 470}, 8)) - 1.2; }, rgb(0.7, 0.6, 1.0, 0.8), c.all());
    return c;
}

Canvas drawHitMark() {
    Canvas c(16, 16);
    // The notch box covers x 6.4..9.6 and y 0..4.5, cutting the ring at its top.
    const Vec o{8, 8};
    // A ring with a notch, so its turning can be seen.
    c.fill([=](Vec p) { return sdSubtract(sdRing(p, o, 5.2, 7.3), sdBox(p, {8, 1.5}, {1.6, 3})); },
           rgb(1, 1, 1), c.all());
    // A red inner ring and dot drawn over the white notched ring.
    ring(c, o, 5.8, 6.7, rgb(1, 0.3, 0.4));
    disc(c, o, 2.2, rgb(1, 0.25, 0.35));
    return c;
}

Canvas drawStock() {
    Canvas c(24, 24);
    const Vec o{12, 12.5};
    // Two five-point stars, the smaller white one over the pink.
    polygon(c, starPolygon(o, 5, 11, 4.6), rgb(1, 0.45, 0.7));
    polygon(c, starPolygon(o, 5, 5.5, 2.3), rgb(1, 0.95, 1));
    return c;
}

// Runes scattered round a ring: an uneven pattern, so a turning circle
// visibly turns.
void runes(Canvas& c, Vec o, double r0, double r1, int count, uint64_t seed, Colour col) {
    // The same seed gives the same pattern on each run.
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // Each rune keeps within 0.3 of its own slot, so the runes spread round the ring but
        // unevenly.
        const double a = (i + rng.range(-0.3, 0.3)) / count;
        // The radius stays 3 px inside the band.
        const double r = rng.range(r0 + 3, r1 - 3);
        // One of three kinds: a dot, a stroke across the band, or a small triangle.
        switch (rng.next() % 3) {
            case 0: disc(c, polar(o, r, a), rng.range(1.8, 3.2), col); break;
            case 1: line(c, polar(o, r0 + 2, a), polar(o, r1 - 2, a + rng.range(-0.01, 0.01)), 1.3, col); break;
            default: {
                const Vec m = polar(o, r, a);
                polygon(c, {polar(m, 4, a), polar(m, 4, a + 0.33), polar(m, 4, a + 0.66)}, col);
            }
        }
    }
}

Canvas drawMagicCircleA() {
    Canvas c(400, 400);
    const Vec o{200, 200};
    const Colour col = rgb(0.55, 0.8, 1.0, 0.8);
    ring(c, o, 188, 192, col);
    ring(c, o, 168, 170.5, col);
    ring(c, o, 118, 120, col);
    runes(c, o, 170, 188, 40, 11, col);
    // Two triangles with corners on radius 168, the second turned by 1/6 turn.
    for (int t = 0; t < 2; ++t) {  // hexagram
        for (int i = 0; i < 3; ++i) {
            line(c, polar(o, 168, t / 6.0 + i / 3.0), polar(o, 168, t / 6.0 + (i + 1) / 3.0), 1.2, col);
        }
    }
    disc(c, polar(o, 180, 0), 7, rgb(0.85, 0.95, 1.0, 0.95));  // the marker that shows the turn
    runes(c, o, 122, 150, 18, 12, withAlpha(col, 0.6));
    return c;
}

Canvas drawMagicCircleB() {
    Canvas c(300, 300);
    const Vec o{150, 150};
    const Colour col = rgb(1.0, 0.6, 0.85, 0.75);
    ring(c, o, 139, 143, col);
    ring(c, o, 110, 112, col);
    for (int i = 0; i < 5; ++i) {  // pentagram
        // Joining every second one of five points draws the star in one pass.
        line(c, polar(o, 110, i / 5.0), polar(o, 110, (i + 2) / 5.0), 1.2, col);
    }
    runes(c, o, 113, 138, 28, 21, col);
    // A triangle at a quarter turn, tip outward at radius 148, marks the turn.
    polygon(c, {polar(o, 148, 0.25), polar(o, 130, 0.235), polar(o, 130, 0.265)}, rgb(1, 0.85, 0.95, 0.95));
    return c;
}

}  // namespace

// Writes the 23 ship frames and then the other pictures, stopping at the first failure; every
// picture uses alpha floor 0, so no faint edge is dropped.
bool makePictures(const std::string& root, std::string& error) {
    const std::string img = root + "/dat/image/";
    for (const ShipFrame& f : kShipFrames) {
        if (!writePng(img + "player/body/" + f.name + ".png", drawShip(f.bank, f.pitch, f.flicker), 0, error))
            return false;
    }
    return writePng(img + "board/title.png", drawTitle(), 0, error) &&
           writePng(img + "board/board.png", drawBoard(), 0, error) &&
           writePng(img + "boss/00.png", drawBoss(), 0, error) &&
           writePng(img + "boss/hp.png", drawHpBar(), 0, error) &&
           writePng(img + "boss/hpRing.png", drawHpRing(false), 0, error) &&
           writePng(img + "boss/hpRingBackSpell.png", drawHpRing(true), 0, error) &&
           writePng(img + "player/hitMark.png", drawHitMark(), 0, error) &&
           writePng(img + "board/Stock.png", drawStock(), 0, error) &&
           writePng(img + "board/MagicCircleA.png", drawMagicCircleA(), 0, error) &&
           writePng(img + "board/MagicCircleB.png", drawMagicCircleB(), 0, error);
}

}  // namespace standins
