// The grid of a game's collisions: a three-level linear quadtree of 21 cells
// over the play field, each cell a ring of the nodes of the Movers filed in it.
// Index 0 is the root, 1 to 4 the quadrants, 5 to 20 the sixteen deepest
// cells; the children of cell i are 4i + 1 to 4i + 4 (top-left, top-right,
// bottom-left, bottom-right).
#pragma once

#include "collision/point.h"

class Mover;
class CellList;

// The field the grid covers: x 40 to 1240, y 40 to 920. A deepest cell is
// 300 x 220 pixels.
inline constexpr Rect collisionSpace{40, 40, 1200, 880};

// One node of a ring: a ring head (no owner) or a Mover's own node.
class Cell {
public:
    Cell() = default;
    // Frees the node only; unlinking it is the owning Mover's job.
    virtual ~Cell() = default;

    // Ring links point at the node's own address.
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Searches ring `index` for a Mover that this node's owner touches, then
    // the cells below it, depth first in child order.
    Mover* findInSubtree(CellList& grid, int index);

    int level = -1;  // 0 root, 1, 2 deepest; negative for a box sticking out of the field
    int code = -1;   // Morton code of the cell within its level
    int index = -1;  // 0 to 20
    Mover* owner = nullptr;
    Cell* prev = this;
    Cell* next = this;
};

class CellList {
public:
    static constexpr int kCellCount = 21;  // (4^3 - 1) / 3 for three levels

    CellList() = default;
    // Owners destroy their actors first; a node still linked here is left
    // linked to itself rather than pointing into freed heads.
    virtual ~CellList();

    CellList(const CellList&) = delete;
    CellList& operator=(const CellList&) = delete;

    // Walks ring `index` from the most recently filed node and returns the
    // first Mover that `m` touches, never `m` itself; null when none does.
    Mover* findInCell(int index, Mover* m);

    Cell cells[kCellCount];  // the ring heads
};

// Where a Mover's box is filed.
struct CellIndex {
    int level;
    int code;
    int index;
};

// The cell of the square box of side `radius` about the Mover's integer
// position (it reaches half the radius to each side). A box that sticks out
// of the field goes to the root (index 0); the index is always 0 to 20.
CellIndex calcCellIndex(const Mover& mover);
