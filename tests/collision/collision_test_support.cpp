/*
 * Builds collision test fixtures: image elements made from a path that loads nothing, then given
 * hand-made runs; the runs of a filled disc; a ready 16 x 16 disc Mover; and a listing of one grid
 * ring. sheet, picture and pictureWithoutSize share addRuns, so all three get identical segments
 * from the same runs.
 */
#include "collision_test_support.h"

namespace coltest {

namespace {

const char* const kNoFile = "/nonexistent/collision-test.png";

void addRuns(ImageElement& element, const std::vector<HitRun>& runs) {
    // Each run becomes a horizontal segment from (x1, y) to (x2, y) on its own row.
    for (const HitRun& run : runs) element.lines.push_back(std::make_shared<LineSegment>(LineSegment{run.x1, run.y, run.x2, run.y}));
}

}  // namespace

std::shared_ptr<ImageBulletElementEx> sheet(int w, int h, const std::vector<HitRun>& runs) {
    auto element = std::make_shared<ImageBulletElementEx>(kNoFile, std::make_shared<Size>(w, h));
    addRuns(*element, runs);
    return element;
}

std::shared_ptr<ImageElementEx> picture(int w, int h, const std::vector<HitRun>& runs) {
    auto element = std::make_shared<ImageElementEx>(kNoFile, std::make_shared<Size>(w, h));
    addRuns(*element, runs);
    return element;
}

std::shared_ptr<ImageElementEx> pictureWithoutSize(const std::vector<HitRun>& runs) {
    auto element = std::make_shared<ImageElementEx>(kNoFile);
    addRuns(*element, runs);
    return element;
}

std::vector<HitRun> discRuns(int diameter) {
    std::vector<HitRun> runs;
    const double r = diameter / 2.0;
    for (int y = 0; y < diameter; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < diameter; ++x) {
            // Tests each pixel's centre against the circle. For diameter 16, r is 8; on row 0, dy
            // is -7.5, so only x 5 to 10 fit, giving the run {5, 0, 10}.
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            if (dx * dx + dy * dy <= r * r) {
                if (first < 0) first = x;
                last = x;
            }
        }
        // Rows with a single pixel or none are dropped, so every run spans at least two pixels.
        if (first >= 0 && last > first) runs.push_back(HitRun{first, y, last});
    }
    return runs;
}

std::unique_ptr<TestMover> disc16(float x, float y) {
    auto element = sheet(16, 16, discRuns(16));
    auto mover = std::make_unique<TestMover>(x, y, element->size->radius);
    mover->bulletElement = element;
    return mover;
}

std::vector<Mover*> ringOf(const CellList& grid, int index) {
    std::vector<Mover*> owners;
    const Cell* head = &grid.cells[index];
    // The cell at `index` is the ring's head and is not listed; an empty ring gives an empty
    // vector.
    for (const Cell* node = head->next; node != head; node = node->next) owners.push_back(node->owner);
    return owners;
}

}  // namespace coltest
