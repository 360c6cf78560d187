// Memory for the many small objects a fight makes and drops every frame
// (bullets, their nodes): fixed-size slots handed out in order from blocks,
// so objects made one after another sit side by side. A frame walks the
// bullets in the order they were made, and then reads memory in order too.
// A block is used again once every object in it is gone; bullets mostly die
// in the order they were made, so whole blocks empty out.
//
// One thread makes and drops these objects (the game's); the pools are never
// torn down, so an object may outlive the static objects of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

class BlockPool {
public:
    // Slots of `slotSize` bytes, aligned to `alignment` (at most 64).
    BlockPool(std::size_t slotSize, std::size_t alignment)
        : slotSize_(roundUp(slotSize, alignment)), firstSlot_(roundUp(sizeof(Block), alignment)),
          slotsPerBlock_((kBlockBytes - firstSlot_) / slotSize_) {}

    // The game's own pools are never destroyed (blockPoolFor); a pool that is
    // gives its blocks back, whatever they still hold.
    ~BlockPool() {
        for (Block* block : blocks_) std::free(block);
    }

    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* allocate() {
        if (current_ == nullptr || current_->used == slotsPerBlock_) current_ = freshBlock();
        auto* slot = reinterpret_cast<unsigned char*>(current_) + firstSlot_ + current_->used * slotSize_;
        ++current_->used;
        ++current_->live;
        return slot;
    }

    void deallocate(void* p) {
        Block* block = blockOf(p);
        if (--block->live != 0) return;
        // Empty: start it over. The block being filled just goes on from its
        // start; any other waits to be taken again.
        block->used = 0;
        if (block != current_) spare_.push_back(block);
    }

private:
    static constexpr std::size_t kBlockBytes = 16384;  // a power of two: a slot finds its block by masking

    struct Block {
        std::size_t used = 0;  // slots handed out since the block was (re)started
        std::size_t live = 0;  // of those, not yet given back
    };

    static std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

    static Block* blockOf(void* p) {
        return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(std::uintptr_t{kBlockBytes} - 1));
    }

    Block* freshBlock() {
        if (!spare_.empty()) {
            Block* block = spare_.back();
            spare_.pop_back();
            return block;
        }
        blocks_.reserve(blocks_.size() + 1);
        void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
        if (memory == nullptr) throw std::bad_alloc();
        blocks_.push_back(new (memory) Block);
        return blocks_.back();
    }

    std::size_t slotSize_;
    std::size_t firstSlot_;
    std::size_t slotsPerBlock_;
    Block* current_ = nullptr;
    std::vector<Block*> spare_;
    std::vector<Block*> blocks_;  // every block ever taken, for the destructor
};

// The pool for objects of `size` bytes and `alignment`; one per kind, never
// destroyed.
template <std::size_t size, std::size_t alignment>
BlockPool& blockPoolFor() {
    static BlockPool* pool = new BlockPool(size, alignment);
    return *pool;
}

// A standard allocator on the pools: single objects come from the pool of
// their size, anything else from the usual heap. For std::allocate_shared,
// which makes an object and its counts in one allocation, and for the nodes
// of a list.
template <class T>
class BlockPoolAllocator {
public:
    using value_type = T;

    BlockPoolAllocator() = default;
    template <class U>
    BlockPoolAllocator(const BlockPoolAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n == 1 && kPooled) return static_cast<T*>(pool().allocate());
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) {
        if (n == 1 && kPooled) {
            pool().deallocate(p);
            return;
        }
        ::operator delete(p);
    }

    template <class U>
    bool operator==(const BlockPoolAllocator<U>&) const {
        return true;
    }

private:
    // Small objects only, so that a block holds a good run of them.
    static constexpr bool kPooled = alignof(T) <= 64 && sizeof(T) <= 1024;
    static BlockPool& pool() { return blockPoolFor<sizeof(T), alignof(T)>(); }
};
