// Tagged handle tables shared by the platform modules.
//
// A handle is a positive int: bits 24-30 hold the kind, bits 16-23 a
// generation that changes every time a slot is reused, bits 0-15 the slot.
// A stale handle (released, or of an older object in the same slot), a
// handle of another kind and -1 all fail the lookup, so every operation can
// refuse them quietly instead of reaching the wrong object.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform::detail {

enum class HandleKind : int {
    Graph = 1,
    SoftImage = 2,
    Font = 3,
    Sound = 4,
    SoftSound = 5,
};

inline HandleKind kindOfHandle(int handle) {
    return handle <= 0 ? HandleKind{0} : static_cast<HandleKind>((handle >> 24) & 0x7f);
}

template <class T>
class HandleTable {
public:
    explicit HandleTable(HandleKind kind) : kind_(kind) {}

    int add(std::unique_ptr<T> object) {
        int slot;
        if (!freeSlots_.empty()) {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            if (entries_.size() >= kMaxSlots) return -1;
            slot = static_cast<int>(entries_.size());
            entries_.push_back({});
        }
        Entry& e = entries_[slot];
        e.generation = static_cast<uint8_t>(e.generation + 1);
        e.object = std::move(object);
        return (static_cast<int>(kind_) << 24) | (e.generation << 16) | slot;
    }

    T* get(int handle) const {
        if (kindOfHandle(handle) != kind_) return nullptr;
        const std::size_t slot = static_cast<std::size_t>(handle & 0xffff);
        if (slot >= entries_.size()) return nullptr;
        const Entry& e = entries_[slot];
        if (!e.object || e.generation != ((handle >> 16) & 0xff)) return nullptr;
        return e.object.get();
    }

    // Removes the object and hands it back (empty when the handle is bad).
    std::unique_ptr<T> take(int handle) {
        if (!get(handle)) return nullptr;
        const int slot = handle & 0xffff;
        freeSlots_.push_back(slot);
        return std::move(entries_[slot].object);
    }

    bool remove(int handle) { return take(handle) != nullptr; }

    void clear() {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].object) {
                entries_[i].object.reset();
                freeSlots_.push_back(static_cast<int>(i));
            }
        }
    }

    template <class F>
    void forEach(F&& f) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].object) {
                f((static_cast<int>(kind_) << 24) | (entries_[i].generation << 16) | static_cast<int>(i),
                  *entries_[i].object);
            }
        }
    }

private:
    static constexpr std::size_t kMaxSlots = 0x10000;
    struct Entry {
        uint8_t generation = 0;
        std::unique_ptr<T> object;
    };
    HandleKind kind_;
    std::vector<Entry> entries_;
    std::vector<int> freeSlots_;
};

}  // namespace platform::detail
