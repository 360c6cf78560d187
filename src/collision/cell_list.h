// The grid of a game's collisions: a three-level linear quadtree of 21 cells
// over the play field, each cell a ring of the nodes of the Movers filed in it.
// Index 0 is the root, 1 to 4 the quadrants, 5 to 20 the sixteen deepest
// cells; the children of cell i are 4i + 1 to 4i + 4 (top-left, top-right,
// bottom-left, bottom-right).
#pragma once

#include <bit>
#include <cstddef>
#include <vector>

#include "collision/point.h"
#include "collision/truncate.h"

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

    // A Mover's node comes from a pool, beside the nodes made just before
    // it, so the nodes of bullets made together sit together.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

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
    long long filedSlot = -1;  // counted from the ring's first filing, so it survives the ring's closing up at the front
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
    // The same with the owner's integer position and radius in hand. Inline
    // (below), as is unfile: every bullet is filed on every frame.
    void fileAt(Cell& node, int index, int x, int y, float radius);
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
    // node taken out leaves an empty slot. Each frame files every bullet
    // again in list order, which empties a ring from its front: that run of
    // empty slots is dropped as a whole without touching the nodes. Empty
    // slots further in are closed up, in order, once they outnumber the full
    // ones.
    struct Slot {
        int x;
        int y;
        float radius;
        Cell* node;  // null in an empty slot
    };
    struct Ring {
        std::vector<Slot> slots;
        std::size_t front = 0;  // slots before this one are all empty
        int emptyInside = 0;    // empty slots from front on
        std::size_t lastEmpty = 0;  // the last of those, while there are any
        long long dropped = 0;  // slots dropped from the front since the grid was made
    };
    Slot& slotOf(const Cell& node);
    // After a slot was emptied: drops or closes up the empty slots once
    // they are worth it.
    void tidy(Ring& ring);
    void closeUp(Ring& ring);

    Ring rings_[kCellCount];
};

inline void CellList::unfile(Cell& node) {
    node.next->prev = node.prev;
    node.prev->next = node.next;
    node.prev = &node;
    node.next = &node;

    CellList* grid = node.filedIn;
    if (grid == nullptr) return;
    node.filedIn = nullptr;
    Ring& ring = grid->rings_[node.filedRing];
    const std::size_t at = static_cast<std::size_t>(node.filedSlot - ring.dropped);
    ring.slots[at].node = nullptr;
    if (at != ring.front) {
        ++ring.emptyInside;
        if (ring.emptyInside == 1 || at > ring.lastEmpty) ring.lastEmpty = at;
    } else {
        // The front moves past this slot and any emptied before it.
        ++ring.front;
        while (ring.front < ring.slots.size() && ring.slots[ring.front].node == nullptr) {
            ++ring.front;
            --ring.emptyInside;
        }
    }
    const std::size_t size = ring.slots.size();
    if (ring.front == size || (ring.front > 64 && 2 * ring.front > size) ||
        (ring.emptyInside > 16 && 2 * static_cast<std::size_t>(ring.emptyInside) > size - ring.front)) {
        grid->tidy(ring);
    }
}

inline void CellList::fileAt(Cell& node, int index, int x, int y, float radius) {
    unfile(node);
    Cell& head = cells[index];
    node.prev = &head;
    node.next = head.next;
    head.next->prev = &node;
    head.next = &node;

    Ring& ring = rings_[index];
    node.filedIn = this;
    node.filedRing = index;
    node.filedSlot = ring.dropped + static_cast<long long>(ring.slots.size());
    ring.slots.push_back(Slot{x, y, radius, &node});
}

// Where a Mover's box is filed.
struct CellIndex {
    int level;
    int code;
    int index;
};

namespace cellindex {

constexpr int kDeepestColumns = 4;  // 2^2 cells across at the deepest of the three levels
constexpr int kCellWidth = collisionSpace.w / kDeepestColumns;   // 300
constexpr int kCellHeight = collisionSpace.h / kDeepestColumns;  // 220

// Column or row of a deepest cell, truncating toward zero: up to one cell
// width left of (or above) the field still falls in column (row) 0. Done in
// 64 bits so an edge at the end of the int range cannot overflow.
inline int cellCoordinate(int pixel, int origin, int cellSize) {
    return static_cast<int>((static_cast<long long>(pixel) - origin) / cellSize);
}

// The four low bits of a cell coordinate onto the even bit positions.
inline int spreadBits(int coordinate) {
    const unsigned b = static_cast<unsigned>(coordinate) & 0xFFu;
    return static_cast<int>((b & 1u) | ((b & 2u) << 1) | ((b & 4u) << 2) | ((b & 8u) << 3));
}

inline bool insideColumns(int coordinate) { return coordinate >= 0 && coordinate < kDeepestColumns; }

// Positions and radii up to this size keep every edge of a box far inside
// the int range.
constexpr int kPlainLimit = 1000000;

}  // namespace cellindex

// The cell of the square box of side `radius` about the integer position
// (x, y) (it reaches half the radius to each side). A box that sticks out of
// the field goes to the root (index 0); the index is always 0 to 20. Inline:
// every bullet is filed with it on every frame.
inline CellIndex boxCellIndex(int x, int y, float radius) {
    using namespace cellindex;
    // The box reaches half the radius to each side, not the whole radius.
    const float half = radius * 0.5f;
    int columnLeft, rowTop, columnRight, rowBottom;
    if (radius >= 0.0f && radius <= kPlainLimit && x >= -kPlainLimit && x <= kPlainLimit && y >= -kPlainLimit &&
        y <= kPlainLimit) {
        // Every edge is a small finite number: plain truncation and int
        // division give the same as the guarded forms below, for less.
        columnLeft = (static_cast<int>(static_cast<float>(x) - half) - collisionSpace.x) / kCellWidth;
        rowTop = (static_cast<int>(static_cast<float>(y) - half) - collisionSpace.y) / kCellHeight;
        columnRight = (static_cast<int>(static_cast<float>(x) + half) - collisionSpace.x) / kCellWidth;
        rowBottom = (static_cast<int>(static_cast<float>(y) + half) - collisionSpace.y) / kCellHeight;
    } else {
        columnLeft = cellCoordinate(truncToInt(static_cast<float>(x) - half), collisionSpace.x, kCellWidth);
        rowTop = cellCoordinate(truncToInt(static_cast<float>(y) - half), collisionSpace.y, kCellHeight);
        columnRight = cellCoordinate(truncToInt(static_cast<float>(x) + half), collisionSpace.x, kCellWidth);
        rowBottom = cellCoordinate(truncToInt(static_cast<float>(y) + half), collisionSpace.y, kCellHeight);
    }

    // A box with a corner outside the four columns and rows sticks out of the
    // field and goes to the root. Inside the registration area only the
    // bottom-right corner can do so, by one cell, and the codes below then give
    // level -1 and the root as well; a far-off box or a huge radius would make
    // the four-bit codes wrap onto cells that do not hold it, or past the 21.
    if (!insideColumns(columnLeft) || !insideColumns(rowTop) || !insideColumns(columnRight) ||
        !insideColumns(rowBottom)) {
        return CellIndex{-1, 0, 0};
    }

    const int topLeft = spreadBits(columnLeft) | (spreadBits(rowTop) << 1);
    const int bottomRight = spreadBits(columnRight) | (spreadBits(rowBottom) << 1);

    // The highest two-bit group in which the corners differ says how many
    // levels up the box has to go to fit in one cell.
    const int shifts = (std::bit_width(static_cast<unsigned>(topLeft ^ bottomRight)) + 1) / 2;

    CellIndex result;
    result.level = 2 - shifts;
    result.code = bottomRight >> (2 * shifts);
    // (4^level - 1) / 3, the first index of the level; with every corner in
    // the field the level is 0, 1 or 2.
    constexpr int kFirstIndexOfLevel[3] = {0, 1, 5};
    result.index = kFirstIndexOfLevel[result.level] + result.code;
    return result;
}

// The same for a Mover's box, on its integer position and radius.
CellIndex calcCellIndex(const Mover& mover);
