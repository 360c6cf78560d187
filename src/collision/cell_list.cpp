#include "collision/cell_list.h"


#include "collision/block_pool.h"
#include "collision/mover.h"

void* Cell::operator new(std::size_t size) {
    if (size != sizeof(Cell)) return ::operator new(size);
    return blockPoolFor<sizeof(Cell), alignof(Cell)>().allocate();
}

void Cell::operator delete(void* p, std::size_t size) {
    if (p == nullptr) return;
    if (size != sizeof(Cell)) {
        ::operator delete(p);
        return;
    }
    blockPoolFor<sizeof(Cell), alignof(Cell)>().deallocate(p);
}

CellIndex calcCellIndex(const Mover& mover) { return boxCellIndex(mover.x, mover.y, mover.radius); }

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
    if (const Mover* owner = node.owner) {
        fileAt(node, index, owner->x, owner->y, owner->radius);
    } else {
        fileAt(node, index, 0, 0, 0.0f);
    }
}

CellList::Slot& CellList::slotOf(const Cell& node) {
    Ring& ring = rings_[node.filedRing];
    return ring.slots[static_cast<std::size_t>(node.filedSlot - ring.dropped)];
}

void CellList::tidy(Ring& ring) {
    const std::size_t size = ring.slots.size();
    if (ring.front == size) {
        ring.dropped += static_cast<long long>(size);
        ring.slots.clear();
        ring.front = 0;
    } else if (ring.front > 64 && 2 * ring.front > size) {
        ring.slots.erase(ring.slots.begin(), ring.slots.begin() + static_cast<std::ptrdiff_t>(ring.front));
        ring.dropped += static_cast<long long>(ring.front);
        if (ring.emptyInside > 0) ring.lastEmpty -= ring.front;
        ring.front = 0;
    } else if (ring.emptyInside > 16 && 2 * static_cast<std::size_t>(ring.emptyInside) > size - ring.front) {
        // Closing up touches the nodes it moves, so it waits until the
        // empty slots outnumber the full ones.
        closeUp(ring);
    }
}

void CellList::refresh(Cell& node) {
    if (node.filedIn == nullptr || node.owner == nullptr) return;
    Slot& slot = node.filedIn->slotOf(node);
    slot.x = node.owner->x;
    slot.y = node.owner->y;
    slot.radius = node.owner->radius;
}

void CellList::closeUp(Ring& ring) {
    // Toward the back: the slots after the last empty one stay where they
    // are. A ring mostly empties from its front, and what holds the front up
    // is a few nodes that are no longer filed again (their owners are outside
    // the registration area); closing up toward the back moves just those,
    // instead of every node behind them.
    std::size_t to = ring.lastEmpty + 1;
    for (std::size_t i = ring.lastEmpty + 1; i-- > ring.front;) {
        const Slot slot = ring.slots[i];
        if (slot.node == nullptr) continue;
        if (--to == i) continue;
        slot.node->filedSlot = ring.dropped + static_cast<long long>(to);
        ring.slots[to] = slot;
        ring.slots[i].node = nullptr;
    }
    ring.front = to;
    ring.emptyInside = 0;
}

Mover* CellList::findInCell(int index, Mover* m) {
    if (m == nullptr || index < 0 || index >= kCellCount) return nullptr;
    // From the most recently filed node to the oldest, that is from the back
    // of the array. The circle test is the one that opens Mover::hitTest,
    // read from the copies; only a pair that passes it asks the owner.
    const Ring& ring = rings_[index];
    for (std::size_t i = ring.slots.size(); i-- > ring.front;) {
        const Slot& slot = ring.slots[i];
        if (slot.node == nullptr || !circlesOverlap(*m, slot.x, slot.y, slot.radius)) continue;
        Mover* hit = m->hitTest(slot.node->owner);
        if (hit != nullptr && hit != m) return hit;
    }
    return nullptr;
}
