// Whether two Movers touch: circles on the integer positions first, then the
// runs of opaque pixels of both pictures, each turned by its Mover's angle
// about the centre of its frame and placed at the Mover's float position.
#include <cmath>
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

}  // namespace

Mover* Mover::hitTest(Mover* other) {
    if (other == nullptr) return nullptr;
    // Circles on the integer positions, in single precision; circles that
    // exactly touch do not count.
    const float dx = static_cast<float>(static_cast<long long>(other->x) - x);
    const float dy = static_cast<float>(static_cast<long long>(other->y) - y);
    const float reach = other->radius + radius;
    if (!(reach * reach > dy * dy + dx * dx) || other == this) return nullptr;

    const std::shared_ptr<const ImageElement> mine = hitShapeOf(*this);
    const std::shared_ptr<const ImageElement> theirs = hitShapeOf(*other);
    if (!mine || !theirs) return nullptr;
    return hitTestSegments(other, *mine, *theirs);
}

Mover* Mover::hitTestSegments(Mover* other, const ImageElement& mine, const ImageElement& theirs) {
    if (other == nullptr || !mine.size || !theirs.size || mine.lines.empty() || theirs.lines.empty()) return nullptr;

    // The other shape is placed once; the pairs are then tried in the order
    // of the two run lists, this Mover's runs outside. A run of this Mover
    // lying wholly beyond the other shape's bounds on one side would fail the
    // range rules against every run of it, so those pairs are skipped unseen.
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

    const Placement myPlacement(*this, *mine.size);
    for (const auto& run : mine.lines) {
        const PlacedRun ab = myPlacement.place(*run);
        if (boundsHold && (bothBeyond(ab.a.x, ab.b.x, bounds.left, bounds.right) ||
                           bothBeyond(ab.a.y, ab.b.y, bounds.top, bounds.bottom)))
            continue;
        for (const PlacedRun& pq : placedTheirs) {
            if (runsMeet(ab, pq)) return other;
        }
    }
    return nullptr;
}
