#include <gtest/gtest.h>

#include <memory>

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
