// Plain read-only files over POSIX descriptors.
#include "archive/plainfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace archive {
namespace {

// The position is kept here and every read says where it reads, so telling
// and seeking to a known place ask nothing of the system.
struct PlainFile {
    int fd = -1;
    bool atEnd = false;
    int64_t position = 0;
};

// A handle is (generation << 20) | (slot + 1): never 0, and a closed handle
// stays refused after its slot has been reused.
constexpr int kSlotBits = 20;
constexpr int kMaxSlots = (1 << kSlotBits) - 1;

struct Slot {
    int generation = 0;
    std::unique_ptr<PlainFile> file;
};

std::mutex tableLock;
std::vector<Slot> slots;
std::vector<int> freeSlots;

PlainFile* lookUp(int handle) {
    if (handle <= 0) return nullptr;
    const int slot = (handle & ((1 << kSlotBits) - 1)) - 1;
    const int generation = handle >> kSlotBits;
    std::lock_guard<std::mutex> guard(tableLock);
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return nullptr;
    Slot& s = slots[slot];
    if (!s.file || s.generation != generation) return nullptr;
    return s.file.get();
}

// Reads at `offset` until `bytes` are in or the file ends; a read error ends
// early.
std::size_t readFully(int fd, int64_t offset, void* buffer, std::size_t bytes) {
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < bytes) {
        const std::size_t chunk = std::min<std::size_t>(bytes - done, std::size_t{1} << 30);
        const ssize_t n = ::pread(fd, out + done, chunk, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

int plainFileOpen(const char* path) {
    if (!path || !*path) return 0;
    // O_NONBLOCK keeps a FIFO from blocking the open; such a file is refused
    // right after by the regular-file test.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return 0;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    auto file = std::make_unique<PlainFile>();
    file->fd = fd;
    std::lock_guard<std::mutex> guard(tableLock);
    int slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        if (slots.size() >= static_cast<std::size_t>(kMaxSlots)) {
            ::close(fd);
            return 0;
        }
        slot = static_cast<int>(slots.size());
        slots.emplace_back();
    }
    Slot& s = slots[slot];
    s.generation = (s.generation + 1) & 0x3ff;
    if (s.generation == 0) s.generation = 1;
    s.file = std::move(file);
    return (s.generation << kSlotBits) | (slot + 1);
}

std::size_t plainFileReadElements(void* buffer, std::size_t size, std::size_t count, int handle) {
    PlainFile* f = lookUp(handle);
    if (!f || size == 0 || count == 0 || !buffer) return 0;
    if (count > std::numeric_limits<std::size_t>::max() / size) count = std::numeric_limits<std::size_t>::max() / size;
    const std::size_t got = readFully(f->fd, f->position, buffer, size * count);
    const std::size_t whole = got / size;
    // A cut-off element is not counted and the position moves over whole
    // elements only.
    f->position += static_cast<int64_t>(whole * size);
    if (whole == 0) f->atEnd = true;
    return whole;
}

std::size_t plainFileRead(void* buffer, std::size_t bytes, int handle) {
    return plainFileReadElements(buffer, 1, bytes, handle);
}

std::size_t plainFileReadAt(int handle, uint64_t offset, void* buffer, std::size_t bytes) {
    PlainFile* f = lookUp(handle);
    if (!f || !buffer || offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return 0;
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < bytes) {
        const uint64_t at = offset + done;
        if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
        const std::size_t chunk = std::min<std::size_t>(bytes - done, std::size_t{1} << 30);
        const ssize_t n = ::pread(f->fd, out + done, chunk, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

int plainFileSeek(int handle, int64_t offset, int whence) {
    PlainFile* f = lookUp(handle);
    if (!f) return -1;
    if (whence < 0 || whence > 2) return -1;
    // The length is asked for only when it matters: from the end, or for a
    // place past the start that may lie past the end.
    int64_t length = -1;
    auto currentLength = [&]() {
        if (length < 0) {
            struct stat st{};
            length = ::fstat(f->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
        }
        return length;
    };
    int64_t base = whence == 0 ? 0 : whence == 1 ? f->position : currentLength();
    if (base < 0) return -1;
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) {
        if (currentLength() < 0) return -1;
        target = offset < 0 ? 0 : length;
    }
    if (target < 0) target = 0;
    if (target > 0) {
        if (currentLength() < 0) return -1;
        if (target > length) target = length;
    }
    f->position = target;
    f->atEnd = false;
    return 0;
}

int64_t plainFileTell(int handle) {
    PlainFile* f = lookUp(handle);
    if (!f) return -1;
    return f->position;
}

int64_t plainFileLength(int handle) {
    PlainFile* f = lookUp(handle);
    if (!f) return -1;
    struct stat st{};
    if (::fstat(f->fd, &st) != 0) return -1;
    return st.st_size;
}

int plainFileEof(int handle) {
    PlainFile* f = lookUp(handle);
    if (!f) return -1;
    return f->atEnd ? -1 : 0;
}

int plainFileIdle(int handle) { return lookUp(handle) ? 1 : -1; }

int plainFileClose(int handle) {
    if (handle <= 0) return -1;
    std::unique_ptr<PlainFile> file;
    {
        const int slot = (handle & ((1 << kSlotBits) - 1)) - 1;
        const int generation = handle >> kSlotBits;
        std::lock_guard<std::mutex> guard(tableLock);
        if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return -1;
        Slot& s = slots[slot];
        if (!s.file || s.generation != generation) return -1;
        file = std::move(s.file);
        freeSlots.push_back(slot);
    }
    ::close(file->fd);
    return 0;
}

}  // namespace archive
