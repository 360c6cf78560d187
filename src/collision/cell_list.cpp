#include "collision/cell_list.h"


#include "collision/mover.h"
#include "collision/truncate.h"

namespace {

constexpr int kDeepestColumns = 4;  // 2^2 cells across at the deepest of the three levels
constexpr int kCellWidth = collisionSpace.w / kDeepestColumns;   // 300
constexpr int kCellHeight = collisionSpace.h / kDeepestColumns;  // 220

// Column or row of a deepest cell, truncating toward zero: up to one cell
// width left of (or above) the field still falls in column (row) 0. Done in
// 64 bits so an edge at the end of the int range cannot overflow.
int cellCoordinate(int pixel, int origin, int cellSize) {
    return static_cast<int>((static_cast<long long>(pixel) - origin) / cellSize);
}

// The four low bits of a cell coordinate onto the even bit positions.
int spreadBits(int coordinate) {
    const unsigned b = static_cast<unsigned>(coordinate) & 0xFFu;
    return static_cast<int>((b & 1u) | ((b & 2u) << 1) | ((b & 4u) << 2) | ((b & 8u) << 3));
}

bool insideColumns(int coordinate) { return coordinate >= 0 && coordinate < kDeepestColumns; }

}  // namespace

CellIndex calcCellIndex(const Mover& mover) {
    // The box reaches half the radius to each side, not the whole radius.
    const float half = mover.radius * 0.5f;
    const int left = truncToInt(static_cast<float>(mover.x) - half);
    const int top = truncToInt(static_cast<float>(mover.y) - half);
    const int right = truncToInt(static_cast<float>(mover.x) + half);
    const int bottom = truncToInt(static_cast<float>(mover.y) + half);

    const int columnLeft = cellCoordinate(left, collisionSpace.x, kCellWidth);
    const int rowTop = cellCoordinate(top, collisionSpace.y, kCellHeight);
    const int columnRight = cellCoordinate(right, collisionSpace.x, kCellWidth);
    const int rowBottom = cellCoordinate(bottom, collisionSpace.y, kCellHeight);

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
    int shifts = 0;
    for (int differing = topLeft ^ bottomRight; differing != 0; differing >>= 2) ++shifts;

    CellIndex result;
    result.level = 2 - shifts;
    result.code = bottomRight >> (2 * shifts);
    // (4^level - 1) / 3, the first index of the level; with every corner in
    // the field the level is 0, 1 or 2.
    constexpr int kFirstIndexOfLevel[3] = {0, 1, 5};
    result.index = kFirstIndexOfLevel[result.level] + result.code;
    return result;
}

Mover* Cell::findInSubtree(CellList& grid, int index) {
    if (index < 0 || index >= CellList::kCellCount) return nullptr;
    if (Mover* hit = grid.findInCell(index, owner)) return hit;
    for (int child = 4 * index + 1; child <= 4 * index + 4 && child < CellList::kCellCount; ++child) {
        if (Mover* hit = findInSubtree(grid, child)) return hit;
    }
    return nullptr;
}

CellList::~CellList() {
    // Actors are normally gone before their grid. One still filed here is
    // left in no ring, so neither its later filing nor its destruction
    // touches the freed heads.
    for (Cell& head : cells) {
        Cell* node = head.next;
        while (node != &head) {
            Cell* next = node->next;
            node->prev = node;
            node->next = node;
            node->filedIn = nullptr;
            node = next;
        }
        head.prev = &head;
        head.next = &head;
    }
}

void CellList::file(Cell& node, int index) {
    unfile(node);
    Cell& head = cells[index];
    node.prev = &head;
    node.next = head.next;
    head.next->prev = &node;
    head.next = &node;

    std::vector<Slot>& ring = slots_[index];
    node.filedIn = this;
    node.filedRing = index;
    node.filedSlot = static_cast<int>(ring.size());
    ring.push_back(Slot{0, 0, 0.0f, &node});
    refresh(node);
}

void CellList::unfile(Cell& node) {
    node.next->prev = node.prev;
    node.prev->next = node.next;
    node.prev = &node;
    node.next = &node;

    CellList* grid = node.filedIn;
    if (grid == nullptr) return;
    node.filedIn = nullptr;
    const int ring = node.filedRing;
    grid->slots_[ring][static_cast<std::size_t>(node.filedSlot)].node = nullptr;
    // Closing up costs a pass over the ring, so it waits until the empty
    // slots outnumber the full ones: every slot is moved a bounded number of
    // times per filing.
    const int empty = ++grid->emptySlots_[ring];
    if (empty > 16 && 2 * empty > static_cast<int>(grid->slots_[ring].size())) grid->closeUp(ring);
}

void CellList::refresh(Cell& node) {
    if (node.filedIn == nullptr || node.owner == nullptr) return;
    Slot& slot = node.filedIn->slots_[node.filedRing][static_cast<std::size_t>(node.filedSlot)];
    slot.x = node.owner->x;
    slot.y = node.owner->y;
    slot.radius = node.owner->radius;
}

void CellList::closeUp(int ring) {
    std::vector<Slot>& slots = slots_[ring];
    std::size_t kept = 0;
    for (const Slot& slot : slots) {
        if (slot.node == nullptr) continue;
        slot.node->filedSlot = static_cast<int>(kept);
        slots[kept++] = slot;
    }
    slots.resize(kept);
    emptySlots_[ring] = 0;
}

Mover* CellList::findInCell(int index, Mover* m) {
    if (m == nullptr || index < 0 || index >= kCellCount) return nullptr;
    // From the most recently filed node to the oldest, that is from the back
    // of the array. The circle test is the one that opens Mover::hitTest,
    // read from the copies; only a pair that passes it asks the owner.
    const std::vector<Slot>& ring = slots_[index];
    for (std::size_t i = ring.size(); i-- > 0;) {
        const Slot& slot = ring[i];
        if (slot.node == nullptr || !circlesOverlap(*m, slot.x, slot.y, slot.radius)) continue;
        Mover* hit = m->hitTest(slot.node->owner);
        if (hit != nullptr && hit != m) return hit;
    }
    return nullptr;
}
