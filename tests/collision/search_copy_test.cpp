// The search reads each ring from the grid's own copy of the filed Movers'
// positions and radii; these tests hold that copy to the rings themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "collision_test_support.h"

using coltest::disc16;
using coltest::ringOf;
using coltest::TestMover;

namespace {

// The first Mover of ring `index`, walking the linked ring from its front,
// that `searcher` touches: what the search must find.
Mover* firstTouchInRing(const CellList& grid, int index, Mover* searcher) {
    for (Mover* m : ringOf(grid, index)) {
        if (Mover* hit = searcher->hitTest(m)) return hit;
    }
    return nullptr;
}

}  // namespace

TEST(SearchCopyTest, PositionsAndRadiiChangedWithoutRefilingAreSeen) {
    CellList grid;
    auto searcher = disc16(100, 100);
    auto other = disc16(1150, 100);
    searcher->updateCell(grid);
    other->updateCell(grid);
    ASSERT_EQ(other->cell->index, 10);
    ASSERT_EQ(searcher->findHit(grid), nullptr);

    // Outside the registration area the node stays in ring 10 but its integer
    // position is new: a Mover at that new position finds it there.
    other->moveTo(1210, 100);
    other->updateCell(grid);
    ASSERT_EQ(other->cell->index, 10);
    auto atNewPlace = disc16(1195, 100);
    atNewPlace->updateCell(grid);
    ASSERT_EQ(atNewPlace->cell->index, 10);
    EXPECT_EQ(atNewPlace->findHit(grid), other.get());
    auto atOldPlace = disc16(1150, 100);
    atOldPlace->updateCell(grid);
    EXPECT_EQ(atOldPlace->findHit(grid), nullptr);

    // set changes the radius (and position) of a filed Mover without filing
    // it; the search sees the larger circle at once.
    auto far = std::make_unique<TestMover>(160, 100, 11.313708f);
    far->bulletElement = coltest::sheet(16, 16, coltest::discRuns(16));
    far->updateCell(grid);
    EXPECT_EQ(searcher->findHit(grid), nullptr);
    far->set(160, 100, 60.0f);
    far->bulletElement = coltest::sheet(140, 16, {{0, 8, 139}});
    EXPECT_EQ(searcher->findHit(grid), far.get());
}

TEST(SearchCopyTest, SearchMeetsTheRingInItsOrderThroughChurn) {
    // Many discs in one deepest cell, filed again, moved between cells and
    // destroyed in a shuffled order over many rounds, as bullets are: after
    // every round each searcher finds what a walk of the linked ring finds.
    std::mt19937 random(20261214u);
    // Whole pixels: unturned runs on rows of different fractions never meet.
    std::uniform_int_distribution<int> inCell(60, 320);
    CellList grid;
    std::vector<std::unique_ptr<TestMover>> movers;
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 40; ++i) movers.push_back(disc16(static_cast<float>(inCell(random)), static_cast<float>(inCell(random) * 7 / 10)));
        std::shuffle(movers.begin(), movers.end(), random);
        // Destroy a few, send some to the next cell over, refile the rest.
        for (std::size_t i = 0; i < movers.size();) {
            const unsigned roll = random() % 10;
            if (roll == 0) {
                movers.erase(movers.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            if (roll == 1) movers[i]->moveTo(movers[i]->fx + 300.0f, movers[i]->fy);
            if (roll != 2) movers[i]->updateCell(grid);
            ++i;
        }
        for (const auto& searcher : movers) {
            const int index = searcher->cell->index;
            if (searcher->cell->next == searcher->cell.get()) continue;  // never filed
            ASSERT_EQ(grid.findInCell(index, searcher.get()), firstTouchInRing(grid, index, searcher.get()))
                << "round " << round;
        }
    }
}

TEST(SearchCopyTest, SearchMeetsTheRingInItsOrderWhenStrandedNodesHoldUpTheFront) {
    // As a frame files bullets: every round files the Movers again in the
    // order they were made, new ones go at the back, the oldest die. Some
    // leave the registration area and stay in their ring unfiled for a while,
    // so the rest of the ring empties behind them, round after round.
    std::mt19937 random(20261215u);
    std::uniform_int_distribution<int> inCell(60, 320);
    CellList grid;
    std::vector<std::unique_ptr<TestMover>> movers;
    std::vector<int> strandedFor;  // rounds each Mover still stays unfiled
    for (int round = 0; round < 80; ++round) {
        for (int i = 0; i < 30; ++i) {
            movers.push_back(disc16(static_cast<float>(inCell(random)), static_cast<float>(inCell(random) * 7 / 10)));
            strandedFor.push_back(0);
        }
        for (std::size_t i = 0; i < movers.size(); ++i) {
            if (strandedFor[i] == 0 && random() % 50 == 0) strandedFor[i] = 3 + static_cast<int>(random() % 20);
            if (strandedFor[i] > 0) {
                --strandedFor[i];
                continue;
            }
            movers[i]->updateCell(grid);
        }
        // The oldest die from the front; now and then one further in.
        const std::size_t dying = movers.size() > 400 ? 25 : 0;
        movers.erase(movers.begin(), movers.begin() + static_cast<std::ptrdiff_t>(dying));
        strandedFor.erase(strandedFor.begin(), strandedFor.begin() + static_cast<std::ptrdiff_t>(dying));
        if (random() % 3 == 0) {
            const std::size_t at = random() % movers.size();
            movers.erase(movers.begin() + static_cast<std::ptrdiff_t>(at));
            strandedFor.erase(strandedFor.begin() + static_cast<std::ptrdiff_t>(at));
        }
        for (const auto& searcher : movers) {
            if (searcher->cell->next == searcher->cell.get()) continue;  // never filed
            for (int index : {0, 5, 6}) {
                ASSERT_EQ(grid.findInCell(index, searcher.get()), firstTouchInRing(grid, index, searcher.get()))
                    << "round " << round << " ring " << index;
            }
        }
    }
}
