#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "collision_test_support.h"

using coltest::HitRun;
using coltest::TestMover;

namespace {

std::unique_ptr<TestMover> withSheet(float x, float y, float radius, int w, int h, const std::vector<HitRun>& runs,
                                     float angle = 0.0f) {
    auto mover = std::make_unique<TestMover>(x, y, radius);
    mover->bulletElement = coltest::sheet(w, h, runs);
    mover->angle = angle;
    return mover;
}

}  // namespace

TEST(HitTest, MoverNeverHitsItself) {
    auto mover = coltest::disc16(100, 100);
    EXPECT_EQ(mover->hitTest(mover.get()), nullptr);
    EXPECT_EQ(mover->hitTest(nullptr), nullptr);
}

// The circle test decides first, on the integer positions: touching circles
// are apart, whatever the shapes.
TEST(HitTest, CirclesMustOverlapStrictly) {
    const struct {
        float otherX;
        bool hit;
    } cases[] = {{110, false}, {109.9f, true}, {109, true}, {90, false}, {111, false}};
    const std::vector<HitRun> wide = {{0, 20, 39}};
    for (const auto& c : cases) {
        auto a = withSheet(100, 100, 5, 40, 40, wide);
        auto b = withSheet(c.otherX, 100, 5, 40, 40, wide);
        EXPECT_EQ(a->hitTest(b.get()), c.hit ? b.get() : nullptr) << c.otherX;
    }
}

// Both Movers sit with the same frame at the same spot, so their runs are
// compared as drawn in the frame.
TEST(HitTest, RunsMeetWhenTheyCrossOrTouch) {
    const struct {
        const char* what;
        HitRun mine;
        HitRun theirs;
        float theirAngle;
        bool meet;
    } cases[] = {
        {"shared end point", {0, 5, 5}, {5, 5, 9}, 0, true},
        {"gap on the same row", {0, 5, 4}, {6, 5, 9}, 0, false},
        {"overlap on the same row", {0, 5, 6}, {4, 5, 9}, 0, true},
        {"parallel on different rows", {0, 5, 9}, {0, 6, 9}, 0, false},
        {"crossing a turned run", {0, 8, 15}, {2, 8, 13}, 0.25f, true},
        {"turned run beside it", {0, 1, 3}, {2, 8, 13}, 0.25f, false},
    };
    for (const auto& c : cases) {
        auto a = withSheet(50, 50, 11, 16, 16, {c.mine});
        auto b = withSheet(50, 50, 11, 16, 16, {c.theirs}, c.theirAngle);
        EXPECT_EQ(a->hitTest(b.get()), c.meet ? b.get() : nullptr) << c.what;
        EXPECT_EQ(b->hitTest(a.get()), c.meet ? a.get() : nullptr) << c.what << " (the other way)";
    }
}

// With angle 0 a run end (px, py) lands at (x - w/2) + px, (y - h/2) + py,
// the halves by integer division: a 15-wide frame is centred 7 from its left.
TEST(HitTest, UnturnedRunsArePlacedFromTheFrameCorner) {
    const struct {
        float otherX;
        bool hit;
    } cases[] = {{29, true}, {29.5f, false}, {28.5f, true}};
    for (const auto& c : cases) {
        auto a = withSheet(20.0f, 20.0f, 11, 15, 15, {{0, 7, 14}});  // x 13 to 27 on y 20
        auto b = withSheet(c.otherX, 20.0f, 11, 4, 1, {{0, 0, 3}});  // x - 2 to x + 1 on y 20
        EXPECT_EQ(a->hitTest(b.get()), c.hit ? b.get() : nullptr) << c.otherX;
    }
}

// A quarter turn of the point (3, 2) in a 16 x 16 frame lands at (14, 4):
// the turned offset is just above -5 in single precision and truncates to -4,
// one pixel off the exact (14, 3). The run (3, 2)-(4, 2) becomes the upright
// (14, 4)-(14, 5); placed with the frame's corner at 0, 0.
TEST(HitTest, QuarterTurnLandsOnePixelOff) {
    const struct {
        int row;
        bool hit;
    } cases[] = {{3, false}, {4, true}, {5, true}, {6, false}};
    for (const auto& c : cases) {
        auto turned = withSheet(8, 8, 11, 16, 16, {{3, 2, 4}}, 0.25f);
        auto across = withSheet(8, 8, 11, 16, 16, {{10, c.row, 15}});
        EXPECT_EQ(turned->hitTest(across.get()), c.hit ? across.get() : nullptr) << "row " << c.row;
    }
}

TEST(HitTest, ShapesDecideWhereCirclesOverlap) {
    // The boss's picture element against a shot's sheet: in the corner of the
    // 300 x 300 frame the circles overlap but the disc is not there.
    auto boss = std::make_unique<TestMover>(640, 300, 212.13203f);
    boss->pictureElement = coltest::picture(300, 300, coltest::discRuns(300));
    auto inside = coltest::disc16(640 + 140, 300);
    auto corner = coltest::disc16(640 + 140, 300 + 140);
    EXPECT_EQ(boss->hitTest(inside.get()), inside.get());
    EXPECT_EQ(inside->hitTest(boss.get()), boss.get());
    EXPECT_EQ(boss->hitTest(corner.get()), nullptr);
    EXPECT_EQ(corner->hitTest(boss.get()), nullptr);
}

TEST(HitTest, ThePictureElementIsPreferredToTheSheet) {
    auto a = withSheet(50, 50, 11, 16, 16, {{0, 8, 15}});
    auto b = withSheet(50, 50, 11, 16, 16, {{0, 2, 15}});  // its sheet misses a's run
    EXPECT_EQ(a->hitTest(b.get()), nullptr);
    b->pictureElement = coltest::picture(16, 16, {{0, 8, 15}});
    EXPECT_EQ(a->hitTest(b.get()), b.get());
}

TEST(HitTest, MoverWithoutAHitShapeNeverTouches) {
    auto shaped = coltest::disc16(50, 50);
    auto bare = std::make_unique<TestMover>(50, 50, 11);
    EXPECT_EQ(shaped->hitTest(bare.get()), nullptr);
    EXPECT_EQ(bare->hitTest(shaped.get()), nullptr);

    auto runless = withSheet(50, 50, 11, 16, 16, {});
    EXPECT_EQ(shaped->hitTest(runless.get()), nullptr);
    EXPECT_EQ(runless->hitTest(shaped.get()), nullptr);
}

// A picture made from its path alone has runs but no declared size, so no
// frame centre to place them by: it is no hit shape, not a null read.
TEST(HitTest, ElementWithoutSizeIsNoHitShape) {
    auto shaped = coltest::disc16(50, 50);
    auto sizeless = std::make_unique<TestMover>(50, 50, 11);
    sizeless->pictureElement = coltest::pictureWithoutSize(coltest::discRuns(16));
    EXPECT_EQ(shaped->hitTest(sizeless.get()), nullptr);
    EXPECT_EQ(sizeless->hitTest(shaped.get()), nullptr);
    EXPECT_EQ(shaped->hitTestSegments(sizeless.get(), *shaped->bulletElement, *sizeless->pictureElement), nullptr);
}

namespace {

// The run test as the game defines it, written out plainly: every run of the
// first shape against every run of the second, each end point placed on its
// own.
struct RefPoint {
    float x, y;
};

RefPoint refPlace(const Mover& m, const Size& size, int px, int py) {
    const int M = size.w / 2, N = size.h / 2;
    const float offX = m.getX() - static_cast<float>(M);
    const float offY = m.getY() - static_cast<float>(N);
    const float a = (m.getAngle() * 3.1415927f) * 2.0f;
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    const float u = static_cast<float>(px) - static_cast<float>(M);
    const float v = static_cast<float>(py) - static_cast<float>(N);
    return {static_cast<float>(M + static_cast<int>(u * c - v * s)) + offX,
            static_cast<float>(N + static_cast<int>(u * s + v * c)) + offY};
}

bool refMeet(RefPoint A, RefPoint B, RefPoint P, RefPoint Q) {
    if (A.x >= B.x) {
        if ((P.x > A.x && Q.x > A.x) || (B.x > P.x && B.x > Q.x)) return false;
    } else if ((P.x > B.x && Q.x > B.x) || (A.x > P.x && A.x > Q.x)) {
        return false;
    }
    if (A.y >= B.y) {
        if ((P.y > A.y && Q.y > A.y) || (B.y > P.y && B.y > Q.y)) return false;
    } else if ((P.y > B.y && Q.y > B.y) || (A.y > P.y && A.y > Q.y)) {
        return false;
    }
    if (((A.x - B.x) * (P.y - A.y) + (A.y - B.y) * (A.x - P.x)) * ((A.x - B.x) * (Q.y - A.y) + (A.y - B.y) * (A.x - Q.x)) > 0)
        return false;
    if (((P.x - Q.x) * (A.y - P.y) + (P.y - Q.y) * (P.x - A.x)) * ((P.x - Q.x) * (B.y - P.y) + (P.y - Q.y) * (P.x - B.x)) > 0)
        return false;
    return true;
}

bool refRunsMeet(const Mover& a, const ImageElement& ea, const Mover& b, const ImageElement& eb) {
    for (const auto& r : ea.lines) {
        for (const auto& q : eb.lines) {
            if (refMeet(refPlace(a, *ea.size, r->x1, r->y1), refPlace(a, *ea.size, r->x2, r->y2),
                        refPlace(b, *eb.size, q->x1, q->y1), refPlace(b, *eb.size, q->x2, q->y2)))
                return true;
        }
    }
    return false;
}

std::shared_ptr<ImageBulletElementEx> randomSheet(std::mt19937& random) {
    const int w = 2 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 40);
    std::vector<HitRun> runs;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
        const int x1 = static_cast<int>(random() % static_cast<unsigned>(w - 1));
        const int x2 = x1 + 1 + static_cast<int>(random() % static_cast<unsigned>(w - 1 - x1));
        runs.push_back({x1, static_cast<int>(random() % static_cast<unsigned>(h)), x2});
    }
    return coltest::sheet(w, h, runs);  // rows in any order, as hand-made shapes may be
}

}  // namespace

// The searching Mover keeps one shape while it moves and turns between
// tests, as the ship and the boss do from frame to frame; the result must be
// that of trying every pair.
TEST(HitTest, AgreesWithTryingEveryPairOfRuns) {
    std::mt19937 random(2024u);
    std::uniform_real_distribution<float> near(-20.0f, 20.0f), turn(-1.0f, 1.0f);
    auto searcher = std::make_unique<TestMover>(400, 400, 60);
    int hits = 0, misses = 0;
    for (int round = 0; round < 300; ++round) {
        if (round % 30 == 0) searcher->bulletElement = randomSheet(random);
        for (int i = 0; i < 20; ++i) {
            // Now and then only x, only y or only the angle changes.
            switch (i % 5 == 0 ? random() % 4 : 4) {
                case 0: searcher->fx = 400.0f + near(random); break;
                case 1: searcher->fy = 400.0f + near(random); break;
                case 2: searcher->angle = (random() % 2) ? 0.0f : turn(random); break;
                case 3: searcher->moveTo(400.0f + near(random), 400.0f + near(random)); break;
                default: break;
            }
            searcher->set(searcher->fx, searcher->fy, searcher->radius);
            auto other = std::make_unique<TestMover>(400.0f + near(random), 400.0f + near(random), 60);
            other->bulletElement = randomSheet(random);
            other->angle = (i % 2 == 0) ? 0.0f : turn(random);
            const bool expected = refRunsMeet(*searcher, *searcher->bulletElement, *other, *other->bulletElement);
            ASSERT_EQ(searcher->hitTest(other.get()) != nullptr, expected) << "round " << round << " case " << i;
            ASSERT_EQ(searcher->hitTestSegments(other.get(), *searcher->bulletElement, *other->bulletElement) != nullptr,
                      expected);
            // Searched the other way now and then (this replaces the kept placement).
            if (i == 19) {
                ASSERT_EQ(other->hitTest(searcher.get()) != nullptr,
                          refRunsMeet(*other, *other->bulletElement, *searcher, *searcher->bulletElement));
            }
            (expected ? hits : misses)++;
        }
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

// Between tests the searcher may take another shape of the same size and run
// count, or move: each test places its current shape where it now is.
TEST(HitTest, SearcherTakesItsCurrentShapeAndPlace) {
    auto searcher = withSheet(50, 50, 11, 16, 16, {{0, 8, 15}});
    auto other = withSheet(50, 50, 11, 16, 16, {{0, 8, 15}});
    EXPECT_EQ(searcher->hitTest(other.get()), other.get());
    searcher->bulletElement = coltest::sheet(16, 16, {{0, 2, 15}});
    EXPECT_EQ(searcher->hitTest(other.get()), nullptr);
    searcher->moveTo(50, 56);  // its run now lies on row 50, as the other's does
    EXPECT_EQ(searcher->hitTest(other.get()), other.get());
    searcher->angle = 0.5f;  // turned half a turn, it lies on row 62 - 2
    EXPECT_EQ(searcher->hitTest(other.get()), nullptr);
}

// The angles the game itself gives its shapes (shots turned a whole turn,
// halves and quarters, the spin steps of tenths, a ring's first turn) at
// places all over the field, with frames as large as the game's: each end
// of a turned run lands exactly where the rule puts it. A probe of one point
// (a frame of 1 x 1, whose only point lands on the probe's own position)
// meets the run only when it lies on the run exactly.
TEST(HitTest, TurnedRunEndsLandExactlyAtTheGamesOwnAngles) {
    std::vector<float> angles = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, -0.25f, -0.5f};
    for (int k = 0; k < 10; ++k) angles.push_back(static_cast<float>(k * 0.1));        // spin steps
    for (int k = 0; k < 10; ++k) angles.push_back(static_cast<float>(k * 0.1 + 0.25));  // a ring's first turn
    std::mt19937 random(20261214u);
    std::uniform_real_distribution<float> field(0.0f, 1280.0f), depth(0.0f, 960.0f);
    auto probe = coltest::sheet(1, 1, {{0, 0, 0}});
    int missed = 0;
    for (int i = 0; i < 5000; ++i) {
        const int w = 12 + static_cast<int>(random() % 100), h = 12 + static_cast<int>(random() % 230);
        const int x1 = static_cast<int>(random() % static_cast<unsigned>(w - 1));
        const int x2 = x1 + 1 + static_cast<int>(random() % static_cast<unsigned>(w - 1 - x1));
        const int row = static_cast<int>(random() % static_cast<unsigned>(h));
        auto run = withSheet(field(random), depth(random), 11, w, h, {{x1, row, x2}}, angles[random() % angles.size()]);
        for (int end : {x1, x2}) {
            const RefPoint p = refPlace(*run, *run->bulletElement->size, end, row);
            TestMover point(p.x, p.y, 1);
            point.bulletElement = probe;
            if (!run->hitTestSegments(&point, *run->bulletElement, *probe)) {
                ADD_FAILURE() << "end " << end << "," << row << " of a " << w << " x " << h << " frame at " << run->fx
                              << ", " << run->fy << " turned " << run->angle << " is not at " << p.x << ", " << p.y;
                if (++missed > 5) return;
            }
        }
    }
}
