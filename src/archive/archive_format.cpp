#include "archive/archive_format.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The key laid out four times from the buffer's first byte: 48 bytes,
    // six whole words, so the bulk goes a word at a time.
    uint8_t pattern[4 * ArchiveKeyLength];
    const std::size_t first = static_cast<std::size_t>(position % ArchiveKeyLength);
    for (std::size_t i = 0; i < sizeof pattern; ++i) pattern[i] = key[(first + i) % ArchiveKeyLength];
    uint64_t words[sizeof pattern / 8];
    std::memcpy(words, pattern, sizeof pattern);
    uint64_t i = 0;
    for (; i + sizeof pattern <= length; i += sizeof pattern) {
        for (std::size_t w = 0; w < sizeof pattern / 8; ++w) {
            uint64_t v;
            std::memcpy(&v, p + i + w * 8, 8);
            v ^= words[w];
            std::memcpy(p + i + w * 8, &v, 8);
        }
    }
    for (std::size_t j = 0; i < length; ++i, ++j) p[i] ^= pattern[j];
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

namespace {

// Checked decoding, token by token: the end of a block and blocks that break
// the format. `produced` and `previousBack` carry on from where the fast loop
// stopped.
int64_t lzDecodeChecked(const uint8_t* p, const uint8_t* const end, uint8_t escape, uint8_t* out,
                        std::size_t capacity, std::size_t produced, std::size_t previousBack) {
    const bool write = out != nullptr;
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
            if (back >= length) {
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

// The offset of the first byte equal to `escape` among the 16 at `p`, or 16.
inline unsigned firstEscape(const uint8_t* p, uint8_t escape) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(escape)))));
    return mask == 0 ? 16u : static_cast<unsigned>(__builtin_ctz(mask));
#else
    for (unsigned i = 0; i < 16; ++i)
        if (p[i] == escape) return i;
    return 16u;
#endif
}

}  // namespace

int64_t lzDecode(const uint8_t* block, std::size_t available, uint8_t* out, std::size_t capacity) {
    LzBlockHead head;
    if (!readLzHead(block, available, head)) return -1;
    if (head.encodedSize < kLzHeadSize || head.encodedSize > available) return -1;
    const uint8_t escape = head.escape;
    const uint8_t* p = block + kLzHeadSize;
    const uint8_t* const end = block + head.encodedSize;
    std::size_t produced = 0;
    std::size_t previousBack = 0;
    if (out) {
        // The fast loop takes a run of literals and the token after it in
        // one step, with few branches: the tokens are short and many. It
        // reads up to 32 bytes ahead and writes up to 32 bytes past a copy,
        // so it runs only while both sides have that much room; the output
        // it spills into ends at the size the block promises, and the
        // following tokens overwrite it. The checked loop does the rest.
        constexpr std::size_t kSpill = 32;
        static constexpr uint32_t kDistanceMask[4] = {0xFFu, 0xFFFFu, 0xFFFFFFu, 0u};
        static constexpr uint8_t kDistanceBytes[4] = {1, 2, 3, 0};
        const std::size_t room = std::min<std::size_t>(capacity, head.decodedSize);
        while (end - p >= 32 && room - produced >= 4 * kSpill) {
            const unsigned run = firstEscape(p, escape);
            std::memcpy(out + produced, p, 8);
            std::memcpy(out + produced + 8, p + 8, 8);
            p += run;
            produced += run;
            if (run == 16) continue;
            uint8_t* dst = out + produced;
            const uint8_t c = p[1];
            if (c == escape) {
                *dst = escape;
                p += 2;
                ++produced;
                continue;
            }
            const unsigned k = c - static_cast<unsigned>(c > escape);
            const uint8_t* q = p + 2;
            const unsigned extended = (k >> 2) & 1u;
            const std::size_t length = ((k >> 3) | (static_cast<std::size_t>(q[0]) << 5) * extended) + 4;
            q += extended;
            const unsigned kind = k & 3u;
            const uint32_t distance = (static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8) |
                                       (static_cast<uint32_t>(q[2]) << 16)) & kDistanceMask[kind];
            // Kind 3 repeats the previous distance, one further back.
            const std::size_t repeat = std::size_t{0} - static_cast<std::size_t>(kind == 3);
            const std::size_t back = (((previousBack + 1) & repeat) | ((std::size_t{distance} + 1) & ~repeat));
            q += kDistanceBytes[kind];
            // A reference before the output's start, or a copy near the end:
            // the checked loop refuses the one and copies the other exactly.
            if (back > produced || length + kSpill > room - produced) [[unlikely]]
                break;
            previousBack = back;
            p = q;
            const uint8_t* src = dst - back;
            if (back >= 8) {
                // Almost every copy is 16 bytes or shorter; eight bytes at a
                // time also read what the last few tokens wrote without
                // waiting for it.
                std::memcpy(dst, src, 8);
                std::memcpy(dst + 8, src + 8, 8);
                for (std::size_t i = 16; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
            } else {
                // A period under 8 bytes: its first 8 bytes one by one, then
                // 8 bytes at a time from a whole number of periods back
                // (8 to 14 bytes, never past the period before the copy).
                static constexpr uint8_t kPeriodOver8[8] = {0, 8, 8, 9, 8, 10, 12, 14};
                for (std::size_t i = 0; i < 8; ++i) dst[i] = src[i];
                const std::size_t period = kPeriodOver8[back];
                for (std::size_t i = 8; i < length; i += 8) std::memcpy(dst + i, dst + i - period, 8);
            }
            produced += length;
        }
    }
    return lzDecodeChecked(p, end, escape, out, capacity, produced, previousBack);
}

}  // namespace archive
