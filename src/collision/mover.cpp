/*
 * Each Mover owns one heap node holding a back pointer and its cell index. The constructor and set
 * create the node, and updateCell files it in a grid. findHit searches that grid outwards from the
 * node's index. The destructor unfiles the node before freeing it. The virtual hooks default to
 * angle 0 and no hit shape.
 */
#include "collision/mover.h"

#include "collision/cell_list.h"
#include "collision/truncate.h"

namespace {

void placeNode(Cell& node, const CellIndex& where) {
    node.level = where.level;
    node.code = where.code;
    node.index = where.index;
}

}  // namespace

Mover::Mover() {
    cell = std::make_unique<Cell>();
    cell->owner = this;
    placeNode(*cell, calcCellIndex(*this));
}

Mover::~Mover() {
    // The node is taken out of its ring before it is freed, so the ring never keeps the address of
    // a released node.
    if (!cell) return;
    CellList::unfile(*cell);
    cell.reset();
}

void Mover::set(float newX, float newY, float newRadius) {
    x = truncToInt(newX);
    y = truncToInt(newY);
    radius = newRadius;
    // The node can be missing here, because the public cell field may have been reset; it is then
    // rebuilt as the constructor does.
    if (!cell) {
        cell = std::make_unique<Cell>();
        cell->owner = this;
        placeNode(*cell, calcCellIndex(*this));
    }
    CellList::refresh(*cell);
}

Rect Mover::getRect() const {
    const float half = radius * 0.5f;
    const int left = truncToInt(static_cast<float>(x) - half);
    const int top = truncToInt(static_cast<float>(y) - half);
    const int right = truncToInt(static_cast<float>(x) + half);
    const int bottom = truncToInt(static_cast<float>(y) + half);
    return Rect{left, top, right - left, bottom - top};
}

void Mover::updateCell(CellList& grid) { updateCellAt(grid, getX(), getY()); }

Mover* Mover::findHit(CellList& grid) {
    if (!cell) return nullptr;
    const int own = cell->index;
    if (Mover* hit = grid.findInCell(own, this)) return hit;
    // Only cells that can hold a box overlapping this one: the ancestors,
    // nearest first, then everything below the own cell, depth first.
    int ancestor = own;
    // The cells form a four-way tree in one array, with the children of i at 4i+1..4i+4. So
    // (i−1)/4 is the parent, and level steps reach the root. For example, index 5 at level 2 goes
    // to 1, then to 0.
    for (int step = 0; step < cell->level; ++step) {
        ancestor = (ancestor - 1) / 4;
        if (Mover* hit = grid.findInCell(ancestor, this)) return hit;
    }
    // The bound on kCellCount stops at the deepest level, whose child indices would fall past the
    // array.
    for (int child = 4 * own + 1; child <= 4 * own + 4 && child < CellList::kCellCount; ++child) {
        if (Mover* hit = cell->findInSubtree(grid, child)) return hit;
    }
    return nullptr;
}

float Mover::getAngle() const { return 0.0f; }

Mover* Mover::getMover() { return this; }

std::shared_ptr<ImageElementEx> Mover::getImageElement() const { return nullptr; }

std::shared_ptr<ImageBulletElementEx> Mover::getImageBulletElement() const { return nullptr; }
