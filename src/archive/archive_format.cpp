#include "archive/archive_format.h"

#include <algorithm>
#include <cstring>

namespace archive {
namespace {

// ---- Key material --------------------------------------------------------
// Every archive this game reads and our packer writes uses these values; an
// archive made with other values shows no magic and is passed over. They are
// the only place the key is defined: the packer and the reader both come here.
constexpr uint8_t kBuiltInKeyFill = 0x6B;
constexpr uint8_t kFallbackKeyByte = 0xC5;
// Each key place i turns its byte b into rotateLeft(b ^ kPlaceMask[i],
// kPlaceRotation[i]) + kPlaceOffset[i].
constexpr uint8_t kPlaceMask[ArchiveKeyLength] = {0x3A, 0x91, 0x5C, 0xE7, 0x08, 0xB4,
                                                  0x6F, 0x21, 0xD3, 0x7E, 0x45, 0x9B};
constexpr uint8_t kPlaceRotation[ArchiveKeyLength] = {1, 3, 5, 7, 2, 4, 6, 1, 3, 5, 7, 2};
constexpr uint8_t kPlaceOffset[ArchiveKeyLength] = {0x17, 0x4D, 0x83, 0xB9, 0xEF, 0x25,
                                                    0x5B, 0x91, 0xC7, 0xFD, 0x33, 0x69};

uint8_t rotateLeft(uint8_t b, int n) {
    n &= 7;
    return n == 0 ? b : static_cast<uint8_t>((b << n) | (b >> (8 - n)));
}

uint32_t u32At(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t u64At(const uint8_t* p) { return static_cast<uint64_t>(u32At(p)) | (static_cast<uint64_t>(u32At(p + 4)) << 32); }

}  // namespace

std::size_t archiveHeaderLength(int version) { return version >= 6 ? 48 : version >= 4 ? 28 : 24; }
std::size_t archiveFileEntrySize(int version) { return version >= 6 ? 64 : version >= 2 ? 44 : 40; }
std::size_t archiveDirectoryRecordSize(int version) { return version >= 6 ? 32 : 16; }

void parseArchiveHeaderRest(ArchiveHeader& h, const uint8_t* rest) {
    // `rest` starts at header offset 4.
    h.headerBlockSize = u32At(rest);
    if (h.version >= 6) {
        h.dataAreaOffset = u64At(rest + 4);
        h.headerBlockOffset = u64At(rest + 12);
        h.fileTableOffset = u64At(rest + 20);
        h.directoryTableOffset = u64At(rest + 28);
        h.codePage = u64At(rest + 36);
    } else {
        h.dataAreaOffset = u32At(rest + 4);
        h.headerBlockOffset = u32At(rest + 8);
        h.fileTableOffset = u32At(rest + 12);
        h.directoryTableOffset = u32At(rest + 16);
        h.codePage = h.version >= 4 ? u32At(rest + 20) : kDefaultNameCodePage;
    }
}

int nameCodePageOf(int version, uint64_t raw) {
    if (version < 4) return kDefaultNameCodePage;
    if ((raw >> 32) != 0) return kDefaultNameCodePage;
    switch (raw) {
        case 932: case 936: case 949: case 950: case 1200: case 1201: case 1252:
        case 32764: case 32766: case 32767: case 65001:
            return static_cast<int>(raw);
        default:
            return kDefaultNameCodePage;
    }
}

ArchiveKey deriveArchiveKey(const char* keyString) {
    ArchiveKey key{};
    const std::size_t length = keyString ? std::strlen(keyString) : 0;
    for (std::size_t i = 0; i < ArchiveKeyLength; ++i) {
        key[i] = length ? static_cast<uint8_t>(keyString[i % length]) : kBuiltInKeyFill;
    }
    for (std::size_t i = 0; i < ArchiveKeyLength; ++i) {
        key[i] = static_cast<uint8_t>(rotateLeft(key[i] ^ kPlaceMask[i], kPlaceRotation[i]) + kPlaceOffset[i]);
    }
    return key;
}

ArchiveKey fallbackArchiveKey() {
    ArchiveKey key;
    key.fill(kFallbackKeyByte);
    return key;
}

void scrambleXor(void* buffer, uint64_t length, uint64_t position, const ArchiveKey& key) {
    auto* p = static_cast<uint8_t*>(buffer);
    std::size_t k = static_cast<std::size_t>(position % ArchiveKeyLength);
    // Twelve bytes at a time once aligned to the key: the same XOR, fewer
    // index wraps.
    uint64_t i = 0;
    for (; i < length && k != 0; ++i) {
        p[i] ^= key[k];
        if (++k == ArchiveKeyLength) k = 0;
    }
    for (; i + ArchiveKeyLength <= length; i += ArchiveKeyLength) {
        for (std::size_t j = 0; j < ArchiveKeyLength; ++j) p[i + j] ^= key[j];
    }
    for (std::size_t j = 0; i < length; ++i, ++j) p[i] ^= key[j];
}

bool readLzHead(const uint8_t* block, std::size_t available, LzBlockHead& head) {
    if (!block || available < kLzHeadSize) return false;
    head.decodedSize = u32At(block);
    head.encodedSize = u32At(block + 4);
    head.escape = block[8];
    return true;
}

int64_t lzDecodedSize(const uint8_t* block, std::size_t available) {
    LzBlockHead head;
    if (!readLzHead(block, available, head)) return -1;
    return head.decodedSize;
}

int64_t lzDecode(const uint8_t* block, std::size_t available, uint8_t* out, std::size_t capacity) {
    LzBlockHead head;
    if (!readLzHead(block, available, head)) return -1;
    if (head.encodedSize < kLzHeadSize || head.encodedSize > available) return -1;
    const uint8_t escape = head.escape;
    const uint8_t* p = block + kLzHeadSize;
    const uint8_t* const end = block + head.encodedSize;
    const bool write = out != nullptr;
    std::size_t produced = 0;
    std::size_t previousBack = 0;

    while (p < end) {
        if (*p != escape) {
            // A run of literals up to the next escape byte: short runs are
            // common, so look at a few bytes before asking memchr.
            const uint8_t* runEnd = p + 1;
            const uint8_t* quick = end - p > 16 ? p + 16 : end;
            while (runEnd < quick && *runEnd != escape) ++runEnd;
            if (runEnd == quick && runEnd < end) {
                const void* hit = std::memchr(runEnd, escape, static_cast<std::size_t>(end - runEnd));
                runEnd = hit ? static_cast<const uint8_t*>(hit) : end;
            }
            const std::size_t run = static_cast<std::size_t>(runEnd - p);
            if (run > capacity - produced) return -1;
            if (write) std::memcpy(out + produced, p, run);
            produced += run;
            p = runEnd;
            continue;
        }
        if (end - p < 2) return -1;
        const uint8_t c = p[1];
        p += 2;
        if (c == escape) {
            if (produced >= capacity) return -1;
            if (write) out[produced] = escape;
            ++produced;
            continue;
        }
        const unsigned k = c > escape ? c - 1u : c;
        std::size_t length = k >> 3;
        if (k & 4u) {
            if (p >= end) return -1;
            length |= static_cast<std::size_t>(*p++) << 5;
        }
        length += 4;
        std::size_t back;
        switch (k & 3u) {
            case 0:
                if (end - p < 1) return -1;
                back = static_cast<std::size_t>(p[0]) + 1;
                p += 1;
                break;
            case 1:
                if (end - p < 2) return -1;
                back = (static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8)) + 1;
                p += 2;
                break;
            case 2:
                if (end - p < 3) return -1;
                back = (static_cast<std::size_t>(p[0]) | (static_cast<std::size_t>(p[1]) << 8) |
                        (static_cast<std::size_t>(p[2]) << 16)) + 1;
                p += 3;
                break;
            default:
                // The repeated-offset token counts one further back than the
                // previous reference.
                back = previousBack + 1;
                break;
        }
        previousBack = back;
        if (back > produced || length > capacity - produced) return -1;
        if (write) {
            uint8_t* dst = out + produced;
            const uint8_t* src = dst - back;
            if (back >= 8 && length <= 64 && capacity - produced >= length + 8) {
                // Short copy 8 bytes at a time; the last chunk may spill up to
                // 7 bytes past the copy, inside the buffer, where later
                // output overwrites them.
                for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
            } else if (back >= length) {
                std::memcpy(dst, src, length);
            } else {
                // The source overlaps the output: grow the copied stretch by
                // doubling; every chunk is a whole number of periods behind.
                std::size_t copied = 0;
                while (copied < length) {
                    const std::size_t chunk = std::min(back + copied, length - copied);
                    std::memcpy(dst + copied, src, chunk);
                    copied += chunk;
                }
            }
        }
        produced += length;
    }
    return static_cast<int64_t>(produced);
}

}  // namespace archive
