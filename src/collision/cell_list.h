// The grid of a game's collisions: a three-level linear quadtree of 21 cells
// over the play field, each cell a ring of the nodes of the Movers filed in it.
// Index 0 is the root, 1 to 4 the quadrants, 5 to 20 the sixteen deepest
// cells; the children of cell i are 4i + 1 to 4i + 4 (top-left, top-right,
// bottom-left, bottom-right).
#pragma once

#include <vector>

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

    // Where the node sits in its grid's search copy of its ring (below): the
    // grid, the ring and the slot; no grid while the node is in no ring.
    CellList* filedIn = nullptr;
    int filedRing = -1;
    int filedSlot = -1;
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

    // Takes `node` out of the ring it is in (if any) and puts it at the front
    // of ring `index` of this grid.
    void file(Cell& node, int index);
    // Takes `node` out of the ring it is in, in whichever grid; a node in no
    // ring is left as it is.
    static void unfile(Cell& node);
    // Copies the owner's integer position and radius to the search copy of
    // a filed node; the owner calls it whenever they change.
    static void refresh(Cell& node);

    Cell cells[kCellCount];  // the ring heads

private:
    // Each ring is also kept as an array, oldest filing first, of the
    // owners' integer positions and radii: a search then reads memory in
    // order instead of chasing one node after another across the heap. A
    // node taken out leaves an empty slot; a ring with more empty slots than
    // full ones is closed up, in order.
    struct Slot {
        int x;
        int y;
        float radius;
        Cell* node;  // null in an empty slot
    };
    void closeUp(int ring);

    std::vector<Slot> slots_[kCellCount];
    int emptySlots_[kCellCount] = {};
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
