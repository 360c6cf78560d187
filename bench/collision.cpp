// What a frame's collision searches cost.
//
// 1. The ship's search among the boss's bullets. The ship at x 640 straddles
//    the middle column line, so it is filed at the root and its search visits
//    every ring: a circle test against each bullet. Measured for N = 1,000 and
//    18,600 bullets (every band firing every frame) against the floor: the
//    same N circle tests over a flat array of positions. Goal: at most 5x.
// 2. The boss (its 300 x 300 hit runs) against 80 player shots: filing, then
//    the search repeated until it finds nothing, each hit shot removed, in a
//    frame in which several shots hit. Printed as the time per frame.
//
// The hit shapes come from the stand-in pictures (GAME_DATA_DIR, else the
// working folder); a missing picture falls back to the runs of a disc.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/image_element.h"
#include "collision/cell_list.h"
#include "collision/mover.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string dataPath(const std::string& relative) {
    const char* dir = std::getenv("GAME_DATA_DIR");
    return (dir && *dir) ? std::string(dir) + "/" + relative : relative;
}

void addDiscRuns(ImageElement& element, int diameter) {
    const double r = diameter / 2.0;
    for (int y = 0; y < diameter; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < diameter; ++x) {
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            if (dx * dx + dy * dy <= r * r) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first >= 0 && last > first) element.lines.push_back(std::make_shared<LineSegment>(LineSegment{first, y, last, y}));
    }
}

std::shared_ptr<ImageBulletElementEx> smallSheet() {
    auto element = std::make_shared<ImageBulletElementEx>(dataPath("dat/image/bullet/00.small.png"), std::make_shared<Size>(16, 16));
    if (element->lines.empty()) addDiscRuns(*element, 16);
    return element;
}

std::shared_ptr<ImageElementEx> bossPicture() {
    auto element = std::make_shared<ImageElementEx>(dataPath("dat/image/boss/00.png"), std::make_shared<Size>(300, 300));
    if (element->lines.empty()) addDiscRuns(*element, 300);
    return element;
}

// A stand-in for an actor: a Mover with a float position and a sheet or a
// picture, padded to about the size of a bullet so the walk meets the same
// spread of memory.
class BenchMover : public Mover {
public:
    BenchMover(float x, float y, std::shared_ptr<ImageBulletElementEx> sheet) : fx(x), fy(y), sheet_(std::move(sheet)) {
        set(x, y, sheet_->size->radius);
    }
    BenchMover(float x, float y, std::shared_ptr<ImageElementEx> picture) : fx(x), fy(y), picture_(std::move(picture)) {
        set(x, y, picture_->size->radius);
    }
    float getX() const override { return fx; }
    float getY() const override { return fy; }
    std::shared_ptr<ImageElementEx> getImageElement() const override { return picture_; }
    std::shared_ptr<ImageBulletElementEx> getImageBulletElement() const override { return sheet_; }

    float fx, fy;

private:
    std::shared_ptr<ImageBulletElementEx> sheet_;
    std::shared_ptr<ImageElementEx> picture_;
    char payload_[96] = {};
};

// The best of several rounds, each the mean of `reps` calls, in nanoseconds.
template <typename F>
double bestNanos(F&& f, int reps, int rounds = 15) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < reps; ++i) f();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / reps;
        best = std::min(best, ns);
    }
    return best;
}

volatile long long g_sink = 0;

struct FlatBody {
    int x, y;
    float radius;
};

// The same circle test as the search's, with no grid, nodes or shapes.
int __attribute__((noinline)) flatCircleTests(const std::vector<FlatBody>& bodies, int x, int y, float radius) {
    int touching = 0;
    for (const FlatBody& b : bodies) {
        const float dx = static_cast<float>(b.x - x);
        const float dy = static_cast<float>(b.y - y);
        const float reach = b.radius + radius;
        touching += (reach * reach > dy * dy + dx * dx) ? 1 : 0;
    }
    return touching;
}

// The linked rings walked node by node with the circle test written in place:
// every ring, no virtual call, no shapes. What following one node after
// another across the heap costs by itself; the search reads the grid's packed
// copy of the rings instead.
int __attribute__((noinline)) ringWalkCircleTests(const CellList& grid, int x, int y, float radius) {
    int touching = 0;
    for (const Cell& head : grid.cells) {
        for (const Cell* node = head.next; node != &head; node = node->next) {
            const Mover* m = node->owner;
            const float dx = static_cast<float>(m->x - x);
            const float dy = static_cast<float>(m->y - y);
            const float reach = m->radius + radius;
            touching += (reach * reach > dy * dy + dx * dx) ? 1 : 0;
        }
    }
    return touching;
}

void shipAmongBullets(int count, const std::shared_ptr<ImageBulletElementEx>& sheet) {
    CellList grid;
    BenchMover ship(640.0f, 800.0f, sheet);
    std::mt19937 random(12345u + static_cast<unsigned>(count));
    std::uniform_real_distribution<float> xs(40.0f, 1200.0f), ys(40.0f, 880.0f);
    std::vector<std::shared_ptr<BenchMover>> bullets;
    bullets.reserve(count);
    while (static_cast<int>(bullets.size()) < count) {
        const float x = xs(random), y = ys(random);
        // None within reach of the ship, so every search walks the whole tree.
        if ((x - 640.0f) * (x - 640.0f) + (y - 800.0f) * (y - 800.0f) < 40.0f * 40.0f) continue;
        bullets.push_back(std::make_shared<BenchMover>(x, y, sheet));
    }
    ship.updateCell(grid);
    for (auto& b : bullets) b->updateCell(grid);
    if (ship.cell->index != 0) std::printf("  (the ship is not at the root: index %d)\n", ship.cell->index);

    std::vector<FlatBody> flat;
    flat.reserve(bullets.size());
    for (auto& b : bullets) flat.push_back(FlatBody{b->x, b->y, b->radius});

    const int reps = std::max(1, 2000000 / count);
    const double searchNs = bestNanos([&] { g_sink = g_sink + (ship.findHit(grid) != nullptr); }, reps);
    const double floorNs = bestNanos([&] { g_sink = g_sink + flatCircleTests(flat, ship.x, ship.y, ship.radius); }, reps);
    const double walkNs = bestNanos([&] { g_sink = g_sink + ringWalkCircleTests(grid, ship.x, ship.y, ship.radius); }, reps);
    std::printf("ship search among %6d bullets: %9.1f us, floor %8.1f us, ratio %.2fx (goal at most 5x)\n", count,
                searchNs / 1000.0, floorNs / 1000.0, searchNs / floorNs);
    std::printf("  the linked rings walked node by node, circle test in place: %.1f us, %.2fx the floor\n", walkNs / 1000.0,
                walkNs / floorNs);
}

void bossAgainstShots(const std::shared_ptr<ImageElementEx>& picture, const std::shared_ptr<ImageBulletElementEx>& sheet) {
    CellList grid;
    BenchMover boss(640.0f, 250.0f, picture);
    // Volleys of four, 20 pixels apart as they fly up, from the ship's x;
    // the front ones have reached the boss's body.
    std::vector<std::pair<float, float>> places;
    const float dx[4] = {-24.0f, -8.0f, 8.0f, 24.0f};
    for (int volley = 0; volley < 20; ++volley)
        for (float d : dx) places.emplace_back(640.0f + d, 340.0f + 28.0f * volley);

    std::vector<std::shared_ptr<BenchMover>> shots;
    int hitsPerFrame = 0;
    const auto frame = [&] {
        boss.updateCell(grid);
        for (auto& s : shots) s->updateCell(grid);
        int hits = 0;
        while (Mover* hit = boss.findHit(grid)) {
            // What the game's handler does: erase the shot, which unlinks it.
            const auto entry = std::find_if(shots.begin(), shots.end(), [hit](const auto& s) { return s.get() == hit; });
            if (entry == shots.end()) break;
            shots.erase(entry);
            ++hits;
        }
        return hits;
    };

    double best = 1e300;
    for (int round = 0; round < 15; ++round) {
        double total = 0.0;
        const int reps = 200;
        for (int i = 0; i < reps; ++i) {
            shots.clear();
            for (const auto& p : places) shots.push_back(std::make_shared<BenchMover>(p.first, p.second, sheet));
            const auto start = Clock::now();
            hitsPerFrame = frame();
            total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        }
        best = std::min(best, total / reps);
    }
    std::printf("boss (%zu runs) against %zu shots, %d of them hitting: %.1f us per frame\n", picture->lines.size(),
                places.size(), hitsPerFrame, best / 1000.0);
}

}  // namespace

int main() {
    const auto sheet = smallSheet();
    const auto picture = bossPicture();
    std::printf("bullet sheet 16x16 with %zu runs, boss picture 300x300 with %zu runs\n", sheet->lines.size(),
                picture->lines.size());
    shipAmongBullets(1000, sheet);
    shipAmongBullets(18600, sheet);
    bossAgainstShots(picture, sheet);
    return 0;
}
