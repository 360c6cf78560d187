// The circular gauge: the triangles of each sector, their texture mapping,
// and what reaches the surface (clipping, the drawing area kept).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/circle_gauge.h"
#include "hud_test_support.h"

using coretest::TestPicture;
using hudtest::at;

namespace {

constexpr int kWidth = 100;
constexpr float R = kWidth * 0.75f;  // the triangles' reach
constexpr double kPi = 3.14159265358979323846;

// The point `degrees` clockwise from 12 o'clock at the triangles' reach.
GaugePoint rim(double degrees) {
    const double a = degrees * kPi / 180.0;
    return {static_cast<float>(R * std::sin(a)), static_cast<float>(-R * std::cos(a))};
}

const GaugePoint kTop{0, -R}, kRight{R, 0}, kBottom{0, R}, kLeft{-R, 0};

// The triangles that cover any area, as (first rim point, second rim point).
std::vector<std::pair<GaugePoint, GaugePoint>> visibleTriangles(const GaugeSector& sector) {
    std::vector<std::pair<GaugePoint, GaugePoint>> out;
    for (int i = 0; i < sector.count; ++i) {
        const GaugeTriangle& t = sector.triangles[static_cast<std::size_t>(i)];
        EXPECT_EQ(t.points[0].x, 0.0f);
        EXPECT_EQ(t.points[0].y, 0.0f);
        const GaugePoint a = t.points[1], b = t.points[2];
        if (std::fabs(a.x * b.y - a.y * b.x) > 1e-2f) out.push_back({a, b});
    }
    return out;
}

std::string show(const GaugePoint& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", p.x, p.y);
    return text;
}

TEST(CircleGaugeSector, TrianglesOfEachSector) {
    const struct {
        double start, end;
        std::vector<std::pair<GaugePoint, GaugePoint>> triangles;
    } cases[] = {
        {0, 100, {{kTop, kRight}, {kRight, kBottom}, {kBottom, kLeft}, {kLeft, kTop}}},
        {0, 25, {{kTop, kRight}}},
        {0, 37.5, {{kTop, kRight}, {kRight, rim(135)}}},
        {25, 50, {{kRight, kBottom}}},
        {80, 120, {{rim(288), kTop}, {kTop, rim(72)}}},
        {-100, -50, {{kTop, kRight}, {kRight, kBottom}}},
        {100, 150, {{kTop, kRight}, {kRight, kBottom}}},
        // The end is clamped to 200; more than a full turn is the whole circle.
        {0, 300, {{kTop, kRight}, {kRight, kBottom}, {kBottom, kLeft}, {kLeft, kTop}}},
        {-500, -400, {}},  // both clamped to -100
        {50, 50, {}},
        {60, 40, {}},
    };
    for (const auto& c : cases) {
        const GaugeSector sector = gaugeSector(c.end, c.start, kWidth);
        EXPECT_LE(sector.count, 12);
        const auto got = visibleTriangles(sector);
        ASSERT_EQ(got.size(), c.triangles.size()) << c.start << " to " << c.end;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& want = c.triangles[i];
            for (const auto& [g, w] : {std::pair{got[i].first, want.first}, std::pair{got[i].second, want.second}}) {
                EXPECT_NEAR(g.x, w.x, 1e-3) << c.start << " to " << c.end << " triangle " << i << " " << show(g);
                EXPECT_NEAR(g.y, w.y, 1e-3) << c.start << " to " << c.end << " triangle " << i << " " << show(g);
            }
        }
    }
    // An empty or reversed sector has no triangle at all, not even flat ones.
    EXPECT_EQ(gaugeSector(50, 50, kWidth).count, 0);
    EXPECT_EQ(gaugeSector(40, 60, kWidth).count, 0);
}

TEST(CircleGaugeSector, FullCircleUsesTheCornersExactly) {
    const GaugeSector sector = gaugeSector(100, 0, kWidth);
    const auto got = visibleTriangles(sector);
    ASSERT_EQ(got.size(), 4u);
    const GaugePoint corners[] = {kTop, kRight, kBottom, kLeft};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].first.x, corners[i].x);
        EXPECT_EQ(got[i].first.y, corners[i].y);
        EXPECT_EQ(got[i].second.x, corners[(i + 1) % 4].x);
        EXPECT_EQ(got[i].second.y, corners[(i + 1) % 4].y);
    }
}

GaugeTexture textureOf(int w, int h) {
    GaugeTexture texture;
    texture.invWidth = 1.0f / static_cast<float>(w);
    texture.invHeight = 1.0f / static_cast<float>(h);
    texture.halfWidth = static_cast<float>(w / 2);
    texture.halfHeight = static_cast<float>(h / 2);
    return texture;
}

// The picture's corners land on the texture's corners; for a picture that
// is not square v follows the height.
TEST(CircleGaugeVertices, MapThePictureOntoItsTexture) {
    const struct {
        int w, h;
    } sizes[] = {{100, 100}, {200, 100}, {60, 120}};
    for (const auto& s : sizes) {
        const float hw = s.w / 2.0f, hh = s.h / 2.0f;
        const auto list = gaugeTriangleVertices(300.0f, 200.0f, GaugeTriangle{{{0, 0}, {-hw, -hh}, {hw, hh}}},
                                                textureOf(s.w, s.h));
        ASSERT_EQ(list.count, 3);
        const auto& v = list.vertices;
        EXPECT_FLOAT_EQ(v[0].x, 300.0f);
        EXPECT_FLOAT_EQ(v[0].y, 200.0f);
        EXPECT_FLOAT_EQ(v[0].u, 0.5f);
        EXPECT_FLOAT_EQ(v[0].v, 0.5f);
        EXPECT_FLOAT_EQ(v[1].x, 300.0f - hw);
        EXPECT_FLOAT_EQ(v[1].y, 200.0f - hh);
        EXPECT_FLOAT_EQ(v[1].u, 0.0f) << s.w << "x" << s.h;
        EXPECT_FLOAT_EQ(v[1].v, 0.0f) << s.w << "x" << s.h;
        EXPECT_FLOAT_EQ(v[2].u, 1.0f) << s.w << "x" << s.h;
        EXPECT_FLOAT_EQ(v[2].v, 1.0f) << s.w << "x" << s.h;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].r + v[i].g + v[i].b + v[i].a, 4 * 255);
    }
    // A picture that shares its texture maps into its own part of it.
    GaugeTexture shared = textureOf(16, 16);
    shared.scaleU = 0.125f;
    shared.offU = 0.25f;
    const auto list = gaugeTriangleVertices(0, 0, GaugeTriangle{{{0, 0}, {-8, -8}, {8, 8}}}, shared);
    ASSERT_EQ(list.count, 3);
    EXPECT_FLOAT_EQ(list.vertices[1].u, 0.25f);
    EXPECT_FLOAT_EQ(list.vertices[2].u, 0.375f);
    EXPECT_FLOAT_EQ(list.vertices[2].v, 1.0f);
}

double listArea(const GaugeVertices& list) {
    double area = 0;
    for (int i = 0; i + 2 < list.count; i += 3) {
        const auto &a = list.vertices[i], &b = list.vertices[i + 1], &c = list.vertices[i + 2];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
    }
    return area;
}

// The quarters reach beyond the picture: what is handed on is the part inside
// it, with texture coordinates within the texture.
TEST(CircleGaugeVertices, TrianglesAreCutToThePicture) {
    const GaugeTexture texture = textureOf(100, 100);
    const struct {
        GaugeTriangle triangle;
        double area;  // of the part inside the 100 x 100 picture
    } cases[] = {
        {{{{0, 0}, kTop, kRight}}, 50 * 50 - 25 * 25 / 2.0},  // the corner square less the cut-off tip
        {{{{0, 0}, {0, -40}, {40, 0}}}, 800},                 // inside: unchanged
        {{{{0, 0}, kTop, kTop}}, 0},                          // no area
        {{{{60, 60}, {70, 60}, {60, 70}}}, 0},                // wholly outside
    };
    for (const auto& c : cases) {
        const auto list = gaugeTriangleVertices(400, 300, c.triangle, texture);
        EXPECT_EQ(list.count % 3, 0);
        EXPECT_NEAR(listArea(list), c.area, 0.01) << c.area;
        for (int i = 0; i < list.count; ++i) {
            const auto& v = list.vertices[i];
            EXPECT_GE(v.x, 350.0f);
            EXPECT_LE(v.x, 450.0f);
            EXPECT_GE(v.y, 250.0f);
            EXPECT_LE(v.y, 350.0f);
            EXPECT_GE(v.u, 0.0f);
            EXPECT_LE(v.u, 1.0f);
            EXPECT_GE(v.v, 0.0f);
            EXPECT_LE(v.v, 1.0f);
            EXPECT_NEAR(v.u, (v.x - 350.0f) / 100.0f, 1e-5);
            EXPECT_NEAR(v.v, (v.y - 250.0f) / 100.0f, 1e-5);
        }
    }
}

// ---- On the surface ----

class CircleGaugeDraw : public hudtest::HudTest {};

// A ring with a colour that changes around it, so that a wrong texture
// mapping shows as well as a wrong sector.
TestPicture ringPicture(int size) {
    TestPicture ring(size, size);
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d < size * 0.3 || d > size * 0.48) continue;
            ring.at(x, y) = coretest::argb(255, 55 + 200 * x / size, 55 + 200 * y / size, 128);
        }
    return ring;
}

TEST_F(CircleGaugeDraw, QuarterFillsOnlyTheUpperRightOfTheRing) {
    const int g = hudtest::loadPicture(ringPicture(120));
    ASSERT_NE(g, -1);
    const int cx = 400, cy = 300;
    ASSERT_EQ(platform::drawGraph(cx - 60, cy - 60, g, true), 0);
    const auto whole = hudtest::readSurface();
    ASSERT_EQ(platform::clearScreen(), 0);

    ASSERT_EQ(circleGauge(cx, cy, 25.0, g, 0.0), 0);
    const auto gauge = hudtest::readSurface();
    // Triangles sample the texture within a texel of where the picture's own
    // drawing puts it: match the whole ring's pixel or one of its neighbours.
    auto close = [](uint32_t a, uint32_t b) {
        for (int shift : {24, 16, 8, 0})
            if (std::abs(coretest::channel(a, shift) - coretest::channel(b, shift)) > 4) return false;
        return true;
    };
    int ringPixels = 0;
    for (int y = cy - 64; y < cy + 64; ++y)
        for (int x = cx - 64; x < cx + 64; ++x) {
            const uint32_t got = at(gauge, x, y);
            // The triangles' edges run along the axes; leave them a pixel.
            if (std::abs(x - cx) <= 1 || std::abs(y - cy) <= 1) continue;
            if (!(x > cx && y < cy)) {
                ASSERT_EQ(got, coretest::kBlack) << x << ", " << y;
                continue;
            }
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) matched = close(got, at(whole, x + dx, y + dy));
            ASSERT_TRUE(matched) << x << ", " << y;
            if (got != coretest::kBlack) ++ringPixels;
        }
    EXPECT_GT(ringPixels, 1000);
}

// Rows 0-24 green, 25-74 red, 75-99 blue: with v taken from the width the
// gauge would show only the red middle of a picture twice as wide as high.
TEST_F(CircleGaugeDraw, WidePictureIsNotStretched) {
    TestPicture wide(200, 100, coretest::kRed);
    wide.fillRect(0, 0, 200, 25, coretest::kGreen);
    wide.fillRect(0, 75, 200, 25, coretest::kBlue);
    const int g = hudtest::loadPicture(wide);
    ASSERT_NE(g, -1);
    ASSERT_EQ(circleGauge(400, 300, 100.0, g, 0.0), 0);
    const auto s = hudtest::readSurface();
    for (int x : {310, 360, 440, 490}) {
        EXPECT_EQ(at(s, x, 255), coretest::kGreen) << x;
        EXPECT_EQ(at(s, x, 300), coretest::kRed) << x;
        EXPECT_EQ(at(s, x, 345), coretest::kBlue) << x;
    }
}

TEST_F(CircleGaugeDraw, ClipsToThePictureAndRestoresTheDrawingArea) {
    const int g = hudtest::loadPicture(TestPicture(100, 100, coretest::kWhite));
    ASSERT_NE(g, -1);
    // The triangles reach 75 px from the centre; only the picture shows.
    // (Their long sides cut the picture's corners, which a ring leaves empty.)
    ASSERT_EQ(circleGauge(400, 300, 100.0, g, 0.0), 0);
    auto s = hudtest::readSurface();
    for (auto [x, y] : {std::pair{350, 300}, {449, 300}, {400, 250}, {400, 349}, {370, 270}, {430, 330}})
        EXPECT_EQ(at(s, x, y), coretest::kWhite) << x << ", " << y;
    for (auto [x, y] : {std::pair{349, 300}, {450, 300}, {400, 249}, {400, 350}, {460, 300}, {400, 370}})
        EXPECT_EQ(at(s, x, y), coretest::kBlack) << x << ", " << y;

    // An area set before cuts the picture and is in force again afterwards.
    ASSERT_EQ(platform::clearScreen(), 0);
    ASSERT_EQ(platform::setDrawArea(0, 0, 400, 900), 0);
    ASSERT_EQ(circleGauge(400, 300, 100.0, g, 0.0), 0);
    int l = 0, t = 0, r = 0, b = 0;
    platform::getDrawArea(&l, &t, &r, &b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 400);
    EXPECT_EQ(b, 900);
    s = hudtest::readSurface();
    EXPECT_EQ(at(s, 399, 300), coretest::kWhite);
    EXPECT_EQ(at(s, 400, 300), coretest::kBlack);
    EXPECT_EQ(at(s, 440, 300), coretest::kBlack);

    // An area wholly apart from the picture lets nothing through.
    ASSERT_EQ(platform::setDrawArea(600, 600, 700, 700), 0);
    ASSERT_EQ(circleGauge(100, 100, 100.0, g, 0.0), 0);
    platform::getDrawArea(&l, &t, &r, &b);
    EXPECT_EQ(l, 600);
    EXPECT_EQ(r, 700);
    ASSERT_EQ(platform::setDrawArea(0, 0, platform::kSurfaceWidth, platform::kSurfaceHeight), 0);
    s = hudtest::readSurface();
    EXPECT_EQ(at(s, 100, 100), coretest::kBlack);
}

TEST_F(CircleGaugeDraw, NothingToDrawOrAnInvalidGraph) {
    const int g = hudtest::loadPicture(TestPicture(100, 100, coretest::kWhite));
    ASSERT_NE(g, -1);
    ASSERT_EQ(platform::setDrawArea(10, 20, 900, 800), 0);
    const struct {
        int graph;
        double start, end;
        int result;
    } cases[] = {{g, 50, 50, 0}, {g, 60, 40, 0}, {-1, 0, 100, -1}, {g + 1000, 0, 100, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(circleGauge(400, 300, c.end, c.graph, c.start), c.result) << c.graph << " " << c.start;
        int l = 0, t = 0, r = 0, b = 0;
        platform::getDrawArea(&l, &t, &r, &b);
        EXPECT_EQ(l, 10);
        EXPECT_EQ(t, 20);
        EXPECT_EQ(r, 900);
        EXPECT_EQ(b, 800);
    }
    const auto s = hudtest::readSurface();
    for (auto [x, y] : {std::pair{400, 300}, {380, 280}, {420, 320}}) EXPECT_EQ(at(s, x, y), coretest::kBlack);
}

}  // namespace
