#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "collision_test_support.h"

using coltest::disc16;
using coltest::ringOf;
using coltest::TestMover;

namespace {

struct IndexCase {
    const char* what;
    float x, y, radius;
    int level, code, index;
};

void expectCell(const IndexCase& c) {
    const TestMover mover(c.x, c.y, c.radius);
    const CellIndex where = calcCellIndex(mover);
    EXPECT_EQ(where.level, c.level) << c.what;
    EXPECT_EQ(where.code, c.code) << c.what;
    EXPECT_EQ(where.index, c.index) << c.what;
}

}  // namespace

TEST(CellIndexTest, BoxesInsideTheField) {
    const IndexCase cases[] = {
        {"top-left corner of the field", 40, 40, 0, 2, 0, 5},
        {"last filed position, column 3 row 3", 1200, 880, 0, 2, 15, 20},
        {"column 2 row 1", 700, 300, 0, 2, 6, 11},
        {"straddles x 340, row 0: the quadrant holding both", 340, 100, 4, 1, 0, 1},
        {"straddles y 260, column 0", 100, 260, 4, 1, 0, 1},
        {"straddles x 640: the root", 640, 100, 4, 0, 0, 0},
        // Half the radius to each side: 106 pixels, so the edge at 1306 is in
        // column 4 and the box goes to the root with a negative level.
        {"boss radius at 1200, 500", 1200, 500, 212.13203f, -1, 0, 0},
        // The left edge at -66 still falls in column 0.
        {"boss radius at 40, 500", 40, 500, 212.13203f, 0, 0, 0},
        // A radius of 18 reaches only 9 to each side: still one deepest cell.
        {"radius 18 at 330, 100", 330, 100, 18, 2, 0, 5},
    };
    for (const auto& c : cases) expectCell(c);
}

// Far-off positions and huge radii would wrap the four-bit cell codes or run
// past the 21 cells; any box sticking out of the field goes to the root.
TEST(CellIndexTest, BoxesOutsideTheFieldGoToTheRoot) {
    const IndexCase cases[] = {
        {"column 4 alone (code 16, index 21 unmended)", 1300, 100, 0, -1, 0, 0},
        {"rows 8 to 12 (index 1 unmended)", 500, 2240, 880, -1, 0, 0},
        {"column 16 (wraps to column 0 unmended)", 5000, 100, 0, -1, 0, 0},
        {"left of the field by more than a cell", -5000, 100, 0, -1, 0, 0},
        {"huge radius", 640, 480, 1e9f, -1, 0, 0},
        {"infinite radius", 640, 480, INFINITY, -1, 0, 0},
    };
    for (const auto& c : cases) expectCell(c);

    for (float x = -3000; x <= 6000; x += 97) {
        for (float y = -3000; y <= 6000; y += 89) {
            for (float radius : {0.0f, 11.3f, 212.1f, 439.0f, 440.0f, 900.0f, 5000.0f, -300.0f}) {
                const TestMover mover(x, y, radius);
                const CellIndex where = calcCellIndex(mover);
                ASSERT_GE(where.index, 0) << x << "," << y << " r" << radius;
                ASSERT_LE(where.index, 20) << x << "," << y << " r" << radius;
            }
        }
    }
}

TEST(FilingTest, NewMoverIsInNoRingWithTheZeroBoxCell) {
    CellList grid;
    const TestMover mover(500, 500, 11);
    EXPECT_EQ(mover.cell->owner, &mover);
    EXPECT_EQ(mover.cell->next, mover.cell.get());
    EXPECT_EQ(mover.cell->prev, mover.cell.get());
    EXPECT_EQ(mover.cell->index, 5);
    EXPECT_EQ(mover.cell->level, 2);
    EXPECT_EQ(mover.cell->code, 0);
    for (int i = 0; i < CellList::kCellCount; ++i) EXPECT_TRUE(ringOf(grid, i).empty());
}

TEST(FilingTest, OutsideTheRegistrationAreaTheNodeStaysInItsOldRing) {
    const struct {
        float x, y;
    } outside[] = {{1201, 100}, {100, 881}, {39, 100}, {100, 39.9f}, {1300, 1000}};
    for (const auto& to : outside) {
        CellList grid;
        auto mover = disc16(100, 100);
        auto neighbour = disc16(110, 100);
        mover->updateCell(grid);
        neighbour->updateCell(grid);
        ASSERT_EQ(mover->cell->index, 5);

        mover->moveTo(to.x, to.y);
        mover->updateCell(grid);
        EXPECT_EQ(mover->x, static_cast<int>(to.x)) << to.x << "," << to.y;  // the position is new anyway
        EXPECT_EQ(mover->y, static_cast<int>(to.y));
        EXPECT_EQ(mover->cell->index, 5);
        EXPECT_EQ(ringOf(grid, 5), (std::vector<Mover*>{neighbour.get(), mover.get()}));
    }
    // Inside again (inclusive bounds), it is filed where it now is.
    CellList grid;
    auto mover = disc16(100, 100);
    mover->moveTo(1200, 880);
    mover->updateCell(grid);
    EXPECT_EQ(mover->cell->index, 20);
    EXPECT_EQ(ringOf(grid, 20), std::vector<Mover*>{mover.get()});
}

TEST(FilingTest, RefilingMovesTheNodeToTheFrontAndAcrossGrids) {
    CellList grid;
    auto a = disc16(100, 100);
    auto b = disc16(110, 100);
    auto c = disc16(120, 100);
    for (auto* m : {a.get(), b.get(), c.get()}) m->updateCell(grid);
    EXPECT_EQ(ringOf(grid, 5), (std::vector<Mover*>{c.get(), b.get(), a.get()}));

    a->updateCell(grid);  // same ring, same index
    EXPECT_EQ(ringOf(grid, 5), (std::vector<Mover*>{a.get(), c.get(), b.get()}));

    b->moveTo(700, 300);
    b->updateCell(grid);
    EXPECT_EQ(ringOf(grid, 5), (std::vector<Mover*>{a.get(), c.get()}));
    EXPECT_EQ(ringOf(grid, 11), std::vector<Mover*>{b.get()});

    CellList other;
    c->updateCell(other);
    EXPECT_EQ(ringOf(grid, 5), std::vector<Mover*>{a.get()});
    EXPECT_EQ(ringOf(other, 5), std::vector<Mover*>{c.get()});
}

TEST(FilingTest, DestroyedMoverLeavesItsRing) {
    CellList grid;
    auto searcher = disc16(100, 100);
    auto a = disc16(105, 100);
    auto b = disc16(110, 100);
    for (auto* m : {searcher.get(), a.get(), b.get()}) m->updateCell(grid);
    EXPECT_EQ(searcher->findHit(grid), b.get());  // most recently filed first

    b.reset();
    EXPECT_EQ(ringOf(grid, 5), (std::vector<Mover*>{a.get(), searcher.get()}));
    EXPECT_EQ(searcher->findHit(grid), a.get());
    a.reset();
    EXPECT_EQ(searcher->findHit(grid), nullptr);  // alone in its ring
}

TEST(FilingTest, GridDestroyedFirstLeavesItsNodesInNoRing) {
    auto grid = std::make_unique<CellList>();
    auto a = disc16(100, 100);
    auto b = disc16(110, 100);
    a->updateCell(*grid);
    b->updateCell(*grid);
    grid.reset();
    for (auto* m : {a.get(), b.get()}) {
        EXPECT_EQ(m->cell->next, m->cell.get());
        EXPECT_EQ(m->cell->prev, m->cell.get());
    }
    // Neither filing elsewhere nor destruction reaches the freed heads.
    CellList other;
    a->updateCell(other);
    EXPECT_EQ(ringOf(other, 5), std::vector<Mover*>{a.get()});
    b.reset();
    EXPECT_EQ(ringOf(other, 5), std::vector<Mover*>{a.get()});
}

TEST(SearchTest, OnlyTheOwnCellItsAncestorsAndItsDescendantsAreSearched) {
    CellList grid;
    // Overlapping circles (radius 11, 20 apart) in sibling cells 5 and 6 are
    // never tested, though their shapes overlap too.
    const auto wideRun = coltest::sheet(24, 16, {{0, 8, 23}});
    auto left = std::make_unique<TestMover>(330, 100, 11);
    auto right = std::make_unique<TestMover>(350, 100, 11);
    left->bulletElement = wideRun;
    right->bulletElement = wideRun;
    left->updateCell(grid);
    right->updateCell(grid);
    ASSERT_EQ(left->cell->index, 5);
    ASSERT_EQ(right->cell->index, 6);
    EXPECT_EQ(left->findHit(grid), nullptr);
    EXPECT_EQ(right->findHit(grid), nullptr);
    ASSERT_EQ(left->hitTest(right.get()), right.get());  // yet they do touch

    // A box straddling x 340 goes to quadrant 1, the parent of both: it finds
    // them below it, and they find it above them.
    auto middle = std::make_unique<TestMover>(340, 100, 11.313708f);
    middle->bulletElement = coltest::sheet(40, 16, {{0, 8, 39}});
    middle->updateCell(grid);
    ASSERT_EQ(middle->cell->index, 1);
    EXPECT_EQ(left->findHit(grid), middle.get());
    EXPECT_EQ(right->findHit(grid), middle.get());
    EXPECT_EQ(middle->findHit(grid), left.get());  // children in order: 5 before 6
}

TEST(SearchTest, RootMoverSearchesTheWholeTree) {
    CellList grid;
    auto boss = std::make_unique<TestMover>(1200, 500, 212.13203f);
    boss->pictureElement = coltest::picture(300, 300, coltest::discRuns(300));
    boss->updateCell(grid);
    ASSERT_EQ(boss->cell->index, 0);
    ASSERT_EQ(boss->cell->level, -1);

    auto shot = disc16(1100, 600);  // column 3, row 2: a deepest cell
    shot->updateCell(grid);
    ASSERT_EQ(shot->cell->index, 18);
    EXPECT_EQ(boss->findHit(grid), shot.get());
    EXPECT_EQ(shot->findHit(grid), boss.get());
}

TEST(SearchTest, UnfiledMoverSearchesTheZeroBoxCellAndItsAncestors) {
    CellList grid;
    auto unfiled = disc16(500, 500);  // never filed: index 5, so rings 5, 1 and 0
    auto inFive = disc16(100, 100);
    auto inEleven = disc16(700, 300);
    inFive->updateCell(grid);
    inEleven->updateCell(grid);
    unfiled->moveTo(100, 105);
    unfiled->set(100, 105, unfiled->radius);  // set files nothing
    EXPECT_EQ(unfiled->cell->next, unfiled->cell.get());
    EXPECT_EQ(unfiled->findHit(grid), inFive.get());
    unfiled->set(700, 305, unfiled->radius);
    EXPECT_EQ(unfiled->findHit(grid), nullptr);  // ring 11 is not searched
}
