// The collision body of every actor that can touch another: an integer
// position, a collision radius and one node through which it is filed in a
// CellList. The actor supplies its float position, the rotation of its hit
// shape and its picture's hit shape through the virtual operations below.
#pragma once

#include <memory>

#include "app/image_element.h"
#include "collision/cell_list.h"
#include "collision/point.h"
#include "collision/truncate.h"

class Mover : public Point {
public:
    // Position 0, 0 and radius 0, with a node in no ring (index 5, level 2,
    // the cell of that zero box). The actor then calls set with its start.
    Mover();
    // Leaves the ring the node is in, so removing an actor also removes it
    // from its grid at once.
    virtual ~Mover();

    // The node is linked into a ring by its address: a Mover is never copied.
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    // Stores the truncated position and the radius; files nothing.
    virtual void set(float x, float y, float radius);
    // The first Mover filed in `grid` that this one touches, or null. `grid`
    // is the grid this Mover was last filed in.
    virtual Mover* findHit(CellList& grid);
    // `other` when the two touch (circles first, then the hit shapes), else
    // null; never this Mover itself. Changes nothing.
    virtual Mover* hitTest(Mover* other);
    // `other` when a run of `mine`, placed for this Mover, meets a run of
    // `theirs`, placed for `other`; else null.
    virtual Mover* hitTestSegments(Mover* other, const ImageElement& mine, const ImageElement& theirs);
    // The box this Mover is filed by: half the radius to each side of the
    // integer position.
    virtual Rect getRect() const;
    // Takes the current float position and, inside the registration area,
    // files the node at the front of its cell's ring in `grid`.
    virtual void updateCell(CellList& grid);
    // updateCell with the float position already in hand (getX() and
    // getY()), for an owner that files thousands of its kind every frame;
    // inline (below) for the same reason.
    void updateCellAt(CellList& grid, float floatX, float floatY);

    virtual float getX() const = 0;
    virtual float getY() const = 0;
    // Rotation of the hit shape in turns; a positive angle turns it clockwise
    // on the screen, as the pictures are drawn.
    virtual float getAngle() const;
    virtual Mover* getMover();
    // The hit shape: the picture element if there is one, else the bullet
    // sheet element; with neither the Mover never touches anything.
    virtual std::shared_ptr<ImageElementEx> getImageElement() const;
    virtual std::shared_ptr<ImageBulletElementEx> getImageBulletElement() const;

    // The integer position and the radius are written by set and updateCell
    // only: the grid the node is filed in keeps a copy of them for its
    // searches.
    float radius = 0.0f;
    std::unique_ptr<Cell> cell;  // this Mover's own node; its owner is this Mover
};

// The circle test that opens Mover::hitTest: whether a Mover at the integer
// position (x, y) with `radius` comes closer to `m` than the two radii, in
// single precision; circles that exactly touch do not count.
inline bool circlesOverlap(const Mover& m, int x, int y, float radius) {
    const float dx = static_cast<float>(static_cast<long long>(x) - m.x);
    const float dy = static_cast<float>(static_cast<long long>(y) - m.y);
    const float reach = radius + m.radius;
    return reach * reach > dy * dy + dx * dx;
}

namespace moverfiling {

// Where a node is filed: the registration area, on the integer position. It
// is smaller than the field the grid covers (which reaches 1240 and 920).
constexpr int kFileLeft = 40;
constexpr int kFileRight = 1200;
constexpr int kFileTop = 40;
constexpr int kFileBottom = 880;

}  // namespace moverfiling

inline void Mover::updateCellAt(CellList& grid, float floatX, float floatY) {
    using namespace moverfiling;
    x = truncToInt(floatX);
    y = truncToInt(floatY);
    if (!cell) set(floatX, floatY, radius);
    // Outside the registration area the node stays in the ring it was last
    // filed in, with its old index, though the position above is already new.
    if (x < kFileLeft || x > kFileRight || y < kFileTop || y > kFileBottom) {
        CellList::refresh(*cell);
        return;
    }
    // Filed again on every call, even into the same ring, so each ring runs
    // from the most recently filed node to the oldest.
    const CellIndex where = boxCellIndex(x, y, radius);
    Cell& node = *cell;
    node.level = where.level;
    node.code = where.code;
    node.index = where.index;
    grid.fileAt(node, where.index, x, y, radius);
}
