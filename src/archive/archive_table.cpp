// The open-archive table: archives kept open and shared by reference count,
// so that a run of opens in one archive reads its header block once, and
// closed when nothing holds them any more.
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "archive/archive_paths.h"
#include "archive/codepage.h"
#include "archive/detail/path_search.h"

namespace archive {
namespace {

std::array<std::unique_ptr<ArchiveSlot>, MaxOpenArchives> slots;
int slotCount = 0;

}  // namespace

namespace detail {

// Gives the inner path in the archive's code page; false when it has no
// form there (the reference is then given back by the caller).
bool innerPathFor(int index, const std::u16string& inner, std::string* out) {
    if (!out) return true;
    return utf16ToCodePage(slots[index]->archive.codePage, inner, *out);
}

void dropReference(int index) {
    if (index >= 0 && index < MaxOpenArchives && slots[index] && slots[index]->refCount > 0) --slots[index]->refCount;
}

}  // namespace detail

int acquireArchive(const std::u16string& archivePath, const std::string& diskPath, int hint) {
    if (hint >= 0 && hint < MaxOpenArchives && slots[hint] && slots[hint]->path == archivePath) {
        ++slots[hint]->refCount;
        return hint;
    }
    int seen = 0;
    int emptyEntry = -1;
    for (int i = 0; i < MaxOpenArchives && seen < slotCount; ++i) {
        if (!slots[i]) {
            emptyEntry = i;
            continue;
        }
        ++seen;
        if (slots[i]->path == archivePath) {
            ++slots[i]->refCount;
            return i;
        }
    }
    if (diskPath.empty()) return -1;
    if (slotCount == MaxOpenArchives) {
        releaseUnusedArchives();
        if (slotCount == MaxOpenArchives) return -1;
    }
    if (emptyEntry < 0 || slots[emptyEntry]) {
        emptyEntry = -1;
        for (int i = 0; i < MaxOpenArchives; ++i) {
            if (!slots[i]) {
                emptyEntry = i;
                break;
            }
        }
        if (emptyEntry < 0) return -1;
    }
    OpenArchive opened;
    const std::optional<std::string>& key = archiveSettings().archiveKeyString;
    if (openArchiveStream(opened, diskPath.c_str(), key ? key->c_str() : nullptr) != 0) return -1;
    auto slot = std::unique_ptr<ArchiveSlot>(new (std::nothrow) ArchiveSlot);
    if (!slot) {
        closeArchive(opened);
        return -1;
    }
    slot->archive = std::move(opened);
    slot->refCount = 1;
    ++detail::changeCount;
    slot->path = archivePath;
    slots[emptyEntry] = std::move(slot);
    ++slotCount;
    return emptyEntry;
}

int releaseUnusedArchives() {
    const int total = slotCount;
    int seen = 0;
    for (int i = 0; i < MaxOpenArchives && seen < total; ++i) {
        if (!slots[i]) continue;
        ++seen;
        if (slots[i]->refCount <= 0) {
            ++detail::changeCount;
            closeArchive(slots[i]->archive);
            slots[i].reset();
            --slotCount;
        }
    }
    return seen;
}

ArchiveSlot* archiveSlotAt(int index) {
    return index >= 0 && index < MaxOpenArchives ? slots[index].get() : nullptr;
}
int openArchiveCount() { return slotCount; }

}  // namespace archive
