// Which of several touching movers a search finds: the own ring, then the
// ancestors nearest first, then the descendants depth first in child order.
// Every mover here touches every other one, so only the order decides.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision_test_support.h"

namespace {

using coltest::TestMover;

// A mover whose hit shape is one long run on the world row y = 150, whatever
// its centre: all of them touch each other wherever their circles overlap.
constexpr int kRow = 150;
constexpr int kFrame = 2000;

std::unique_ptr<TestMover> onTheRow(float x, float y, float radius) {
    const int row = kRow - static_cast<int>(y) + kFrame / 2;
    auto mover = std::make_unique<TestMover>(x, y, radius);
    mover->bulletElement = coltest::sheet(kFrame, kFrame, {{0, row, kFrame - 1}});
    return mover;
}

struct Placed {
    const char* name;
    float x, y, radius;
    int index;  // the ring it must be filed in
};

struct Case {
    const char* what;
    std::vector<const char*> present;
    const char* found;
};

// Files the searcher and the named movers, checks their rings, and returns
// the name of the mover the searcher finds.
std::string search(const Placed& searcher, const std::vector<Placed>& all, const std::vector<const char*>& present) {
    CellList grid;
    auto s = onTheRow(searcher.x, searcher.y, searcher.radius);
    std::map<Mover*, std::string> names;
    std::vector<std::unique_ptr<TestMover>> others;
    for (const char* name : present) {
        for (const Placed& p : all) {
            if (std::string(p.name) != name) continue;
            others.push_back(onTheRow(p.x, p.y, p.radius));
            others.back()->updateCell(grid);
            EXPECT_EQ(others.back()->cell->index, p.index) << p.name;
            names[others.back().get()] = p.name;
        }
    }
    s->updateCell(grid);
    EXPECT_EQ(s->cell->index, searcher.index);
    Mover* hit = s->findHit(grid);
    // Filed last, the searcher is at the front of its ring and passed over.
    return hit ? names[hit] : std::string("none");
}

TEST(SearchOrderTest, OwnRingFirstThenTheNearestAncestor) {
    // A searcher in the top-left deepest cell (5); its ancestors are 1, then 0.
    const Placed searcher{"searcher", 190, 150, 200, 5};
    const std::vector<Placed> all = {
        {"own", 200, 160, 11, 5},
        {"parent", 340, 150, 11, 1},      // straddles x = 340
        {"root", 640, 150, 300, 0},       // straddles x = 640
    };
    const Case cases[] = {
        {"own ring before any ancestor", {"root", "parent", "own"}, "own"},
        {"own ring before the root", {"root", "own"}, "own"},
        {"nearest ancestor first", {"root", "parent"}, "parent"},
        {"the root alone", {"root"}, "root"},
    };
    for (const Case& c : cases) EXPECT_EQ(search(searcher, all, c.present), c.found) << c.what;
}

TEST(SearchOrderTest, DescendantsDepthFirstInChildOrderAfterTheAncestors) {
    // A searcher at the root: rings 1, 5, 6, 7, 8, 2, 9, ... in that order.
    const Placed root{"searcher", 640, 150, 320, 0};
    const std::vector<Placed> below = {
        {"quadrant1", 340, 150, 11, 1},
        {"cell5", 330, 150, 11, 5},
        {"cell6", 400, 150, 11, 6},
        {"quadrant2", 940, 150, 11, 2},
    };
    const Case fromRoot[] = {
        {"a quadrant before its own cells", {"cell5", "quadrant1"}, "quadrant1"},
        {"depth first: a cell of quadrant 1 before quadrant 2", {"quadrant2", "cell5"}, "cell5"},
        {"children top-left first", {"cell6", "cell5"}, "cell5"},
        {"quadrant 1's subtree before quadrant 2", {"quadrant2", "cell6"}, "cell6"},
    };
    for (const Case& c : fromRoot) EXPECT_EQ(search(root, below, c.present), c.found) << c.what;

    // A searcher in quadrant 1 finds its ancestor before its descendants.
    const Placed quadrant{"searcher", 340, 160, 11, 1};
    const std::vector<Placed> around = {
        {"root", 640, 150, 300, 0},
        {"cell5", 330, 150, 11, 5},
        {"own", 341, 150, 11, 1},
    };
    const Case fromQuadrant[] = {
        {"ancestor before descendant", {"cell5", "root"}, "root"},
        {"own ring before descendant", {"cell5", "own"}, "own"},
    };
    for (const Case& c : fromQuadrant) EXPECT_EQ(search(quadrant, around, c.present), c.found) << c.what;
}

TEST(SearchOrderTest, TheRegistrationAreaIsJudgedOnTheIntegerPosition) {
    struct Where {
        float x, y;
        bool filed;
    };
    // 1200.9 and 880.9 truncate to the last filed column and row.
    const Where cases[] = {{1200.9f, 500, true}, {1201.0f, 500, false}, {500, 880.9f, true},
                           {500, 881.0f, false}, {40.5f, 40.5f, true},  {39.9f, 500, false}};
    for (const Where& w : cases) {
        CellList grid;
        auto m = coltest::disc16(w.x, w.y);
        m->updateCell(grid);
        EXPECT_EQ(m->cell->next != m->cell.get(), w.filed) << w.x << ", " << w.y;
    }
}

}  // namespace
