// Whether two Movers touch: circles on the integer positions first, then the
// runs of opaque pixels of both pictures, each turned by its Mover's angle
// about the centre of its frame and placed at the Mover's float position.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/mover.h"
#include "collision/truncate.h"

namespace {

constexpr float kPi = 3.1415927f;

// Cosine and sine of a single-precision angle, taken in double and rounded back.
float cosOf(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
float sinOf(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }

// A Mover's hit shape: its picture element, else its bullet sheet element.
// An element without a declared size (one made from a path alone) is no hit
// shape: there is no frame centre to turn it about.
std::shared_ptr<const ImageElement> hitShapeOf(const Mover& mover) {
    std::shared_ptr<const ImageElement> shape = mover.getImageElement();
    if (!shape) shape = mover.getImageBulletElement();
    if (shape && !shape->size) return nullptr;
    return shape;
}

struct PlacedPoint {
    float x;
    float y;
};

struct PlacedRun {
    PlacedPoint a;
    PlacedPoint b;
};

// How one Mover's runs land on the screen: the frame's centre (w/2, h/2,
// integer halves) goes to the Mover's float position, and each point is
// turned about it, the turned offset truncated toward zero.
class Placement {
public:
    Placement(const Mover& mover, const Size& size) : centreX_(size.w / 2), centreY_(size.h / 2) {
        offX_ = mover.getX() - static_cast<float>(centreX_);
        offY_ = mover.getY() - static_cast<float>(centreY_);
        const float angle = (mover.getAngle() * kPi) * 2.0f;
        cos_ = cosOf(angle);
        sin_ = sinOf(angle);
    }

    PlacedPoint place(int px, int py) const {
        const float u = static_cast<float>(px) - static_cast<float>(centreX_);
        const float v = static_cast<float>(py) - static_cast<float>(centreY_);
        const float turnedX = u * cos_ - v * sin_;
        const float turnedY = u * sin_ + v * cos_;
        return PlacedPoint{static_cast<float>(centreX_ + truncToInt(turnedX)) + offX_,
                           static_cast<float>(centreY_ + truncToInt(turnedY)) + offY_};
    }

    PlacedRun place(const LineSegment& run) const { return PlacedRun{place(run.x1, run.y1), place(run.x2, run.y2)}; }

private:
    int centreX_;
    int centreY_;
    float offX_ = 0.0f;
    float offY_ = 0.0f;
    float cos_ = 1.0f;
    float sin_ = 0.0f;
};

// Both P and Q strictly beyond the same end of the range a..b.
bool bothBeyond(float a, float b, float p, float q) {
    if (a >= b) return (p > a && q > a) || (b > p && b > q);
    return (p > b && q > b) || (a > p && a > q);
}

// Whether AB and PQ cross or touch. A product of exactly 0 does not reject,
// so runs that share an end point, or overlap on one line, meet.
bool runsMeet(const PlacedRun& ab, const PlacedRun& pq) {
    const PlacedPoint& A = ab.a;
    const PlacedPoint& B = ab.b;
    const PlacedPoint& P = pq.a;
    const PlacedPoint& Q = pq.b;
    if (bothBeyond(A.x, B.x, P.x, Q.x)) return false;
    if (bothBeyond(A.y, B.y, P.y, Q.y)) return false;
    const float tP = (A.x - B.x) * (P.y - A.y) + (A.y - B.y) * (A.x - P.x);
    const float tQ = (A.x - B.x) * (Q.y - A.y) + (A.y - B.y) * (A.x - Q.x);
    if (tP * tQ > 0.0f) return false;
    const float tA = (P.x - Q.x) * (A.y - P.y) + (P.y - Q.y) * (P.x - A.x);
    const float tB = (P.x - Q.x) * (B.y - P.y) + (P.y - Q.y) * (P.x - B.x);
    if (tA * tB > 0.0f) return false;
    return true;
}

struct Bounds {
    float left;
    float top;
    float right;
    float bottom;
};

// Coordinates this small subtract exactly in double, so the band of rows a
// run can reach is found without rounding.
constexpr float kOrderedLimit = 1.0e7f;

// A shape's runs as placed for one position and angle, ordered by their top
// row, so that the runs which can reach a band of rows are found by search.
// A searching Mover is tested against many others at one place in a frame
// (the boss against every shot, again after each hit), so its placement is
// kept while its element, position and angle stay the same.
struct PlacedShape {
    std::shared_ptr<const ImageElement> element;  // held while cached, so its address cannot be reused
    std::size_t runCount = 0;
    int w = 0;
    int h = 0;
    uint32_t xBits = 0;
    uint32_t yBits = 0;
    uint32_t angleBits = 0;
    std::vector<PlacedRun> runs;
    std::vector<float> tops;  // the upper end of each run, in the order of runs
    double tallest = 0.0;     // the greatest height of a placed run
    bool ordered = false;     // every coordinate finite and small: runs sorted by top

    bool holds(const Mover& mover, const ImageElement& shape) const {
        return element.get() == &shape && runCount == shape.lines.size() && w == shape.size->w &&
               h == shape.size->h && xBits == std::bit_cast<uint32_t>(mover.getX()) &&
               yBits == std::bit_cast<uint32_t>(mover.getY()) && angleBits == std::bit_cast<uint32_t>(mover.getAngle());
    }

    void place(const Mover& mover, const ImageElement& shape) {
        runCount = shape.lines.size();
        w = shape.size->w;
        h = shape.size->h;
        xBits = std::bit_cast<uint32_t>(mover.getX());
        yBits = std::bit_cast<uint32_t>(mover.getY());
        angleBits = std::bit_cast<uint32_t>(mover.getAngle());
        const Placement placement(mover, *shape.size);
        runs.clear();
        ordered = true;
        for (const auto& run : shape.lines) {
            const PlacedRun placed = placement.place(*run);
            for (const PlacedPoint& point : {placed.a, placed.b}) {
                if (!(std::fabs(point.x) <= kOrderedLimit && std::fabs(point.y) <= kOrderedLimit)) ordered = false;
            }
            runs.push_back(placed);
        }
        tops.clear();
        tallest = 0.0;
        if (!ordered) return;
        const auto top = [](const PlacedRun& run) { return std::fmin(run.a.y, run.b.y); };
        const auto byTop = [&top](const PlacedRun& l, const PlacedRun& r) { return top(l) < top(r); };
        if (!std::is_sorted(runs.begin(), runs.end(), byTop)) std::sort(runs.begin(), runs.end(), byTop);
        for (const PlacedRun& run : runs) {
            tops.push_back(top(run));
            tallest = std::fmax(tallest, std::fabs(static_cast<double>(run.a.y) - static_cast<double>(run.b.y)));
        }
    }
};

// The element of the searching Mover, handed from hitTest to the placement
// cache so that the cache may hold it.
std::shared_ptr<const ImageElement>& pinnedElement() {
    static thread_local std::shared_ptr<const ImageElement> pinned;
    return pinned;
}

const PlacedShape& placedFor(const Mover& mover, const ImageElement& shape) {
    static thread_local PlacedShape cached;
    static thread_local PlacedShape uncached;
    if (cached.holds(mover, shape)) return cached;
    const std::shared_ptr<const ImageElement>& pinned = pinnedElement();
    PlacedShape& target = pinned.get() == &shape ? cached : uncached;
    target.element = pinned.get() == &shape ? pinned : nullptr;
    target.place(mover, shape);
    return target;
}

bool meetsAny(const PlacedRun& ab, const std::vector<PlacedRun>& others) {
    for (const PlacedRun& pq : others) {
        if (runsMeet(ab, pq)) return true;
    }
    return false;
}

}  // namespace

Mover* Mover::hitTest(Mover* other) {
    if (other == nullptr) return nullptr;
    // Circles on the integer positions, in single precision; circles that
    // exactly touch do not count.
    if (!circlesOverlap(*this, other->x, other->y, other->radius) || other == this) return nullptr;

    const std::shared_ptr<const ImageElement> mine = hitShapeOf(*this);
    const std::shared_ptr<const ImageElement> theirs = hitShapeOf(*other);
    if (!mine || !theirs) return nullptr;
    if (pinnedElement() != mine) pinnedElement() = mine;
    return hitTestSegments(other, *mine, *theirs);
}

// The answer is whether any pair of runs meets, so the pairs may be tried in
// any order: the other shape is placed once, and only runs of this Mover that
// are not wholly beyond the other shape's bounds are tried against it (such a
// run fails the range rules against every run of the other shape).
Mover* Mover::hitTestSegments(Mover* other, const ImageElement& mine, const ImageElement& theirs) {
    if (other == nullptr || !mine.size || !theirs.size || mine.lines.empty() || theirs.lines.empty()) return nullptr;

    static thread_local std::vector<PlacedRun> placedTheirs;
    placedTheirs.clear();
    const Placement theirPlacement(*other, *theirs.size);
    Bounds bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
    bool boundsHold = true;  // a NaN coordinate meets everything, so it may skip nothing
    for (const auto& run : theirs.lines) {
        const PlacedRun placed = theirPlacement.place(*run);
        for (const PlacedPoint& point : {placed.a, placed.b}) {
            if (std::isnan(point.x) || std::isnan(point.y)) boundsHold = false;
            bounds.left = std::fmin(bounds.left, point.x);
            bounds.right = std::fmax(bounds.right, point.x);
            bounds.top = std::fmin(bounds.top, point.y);
            bounds.bottom = std::fmax(bounds.bottom, point.y);
        }
        placedTheirs.push_back(placed);
    }

    const PlacedShape& shape = placedFor(*this, mine);
    const auto beyondBounds = [&bounds](const PlacedRun& ab) {
        return bothBeyond(ab.a.x, ab.b.x, bounds.left, bounds.right) || bothBeyond(ab.a.y, ab.b.y, bounds.top, bounds.bottom);
    };
    if (!boundsHold) {
        for (const PlacedRun& ab : shape.runs) {
            if (meetsAny(ab, placedTheirs)) return other;
        }
        return nullptr;
    }
    std::size_t first = 0;
    std::size_t last = shape.runs.size();
    if (shape.ordered) {
        // Runs whose top lies below the other shape, or which end above it.
        const double highest = static_cast<double>(bounds.top) - shape.tallest;
        first = static_cast<std::size_t>(
            std::lower_bound(shape.tops.begin(), shape.tops.end(), highest,
                             [](float top, double limit) { return static_cast<double>(top) < limit; }) -
            shape.tops.begin());
        last = static_cast<std::size_t>(std::upper_bound(shape.tops.begin(), shape.tops.end(), bounds.bottom) -
                                        shape.tops.begin());
    }
    for (std::size_t i = first; i < last; ++i) {
        const PlacedRun& ab = shape.runs[i];
        if (beyondBounds(ab)) continue;
        if (meetsAny(ab, placedTheirs)) return other;
    }
    return nullptr;
}
