// Greedy LZ encoder with hash chains over 4-byte sequences.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "archive/archive_format.h"
#include "archive_writer.h"

namespace archive_pack {
namespace {

constexpr std::size_t kMinMatch = 4;
constexpr std::size_t kMaxMatch = 8195;
constexpr std::size_t kWindowBits = 20;  // 1 MiB look-back
constexpr std::size_t kWindow = std::size_t{1} << kWindowBits;
constexpr int kHashBits = 16;
constexpr int kChainDepth = 32;

// Reads four bytes with memcpy, so the pointer needs no alignment, but four bytes must be
// readable; insert and the match search both check at + kMinMatch <= size first. The top 16 bits
// of the multiplicative hash index head.
uint32_t hashAt(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

class TokenWriter {
public:
    TokenWriter(std::vector<uint8_t>& out, uint8_t escape) : out_(out), escape_(escape) {}

    void literal(uint8_t b) {
        out_.push_back(b);
        if (b == escape_) out_.push_back(b);
    }

    // Token layout, traced for length 40 and back 300: v = 36 splits into low 4 and high 1, and d
    // = 299 needs two bytes, so kind is 1 and k = (4 << 3) | 4 | 1 = 37. The bytes are escape, 37
    // (38 if escape <= 37), 1, 0x2B and 0x01.
    void reference(std::size_t length, std::size_t back) {
        const std::size_t v = length - 4;
        const unsigned low = static_cast<unsigned>(v & 31);
        const unsigned high = static_cast<unsigned>(v >> 5);
        const std::size_t d = back - 1;
        unsigned kind = d < 0x100 ? 0 : d < 0x10000 ? 1 : 2;
        // The repeated-offset token counts one past the previous reference;
        // k = 255 cannot be written, so that case takes an explicit distance.
        if (back == previousBack_ + 1 && !(low == 31 && high != 0)) kind = 3;
        const unsigned k = (low << 3) | (high ? 4u : 0u) | kind;
        out_.push_back(escape_);
        // Token bytes at or above the escape are shifted up by one, so the byte after an escape
        // never equals it; a doubled escape is therefore always a literal.
        out_.push_back(static_cast<uint8_t>(k < escape_ ? k : k + 1));
        if (high) out_.push_back(static_cast<uint8_t>(high));
        if (kind != 3) {
            for (unsigned i = 0; i <= kind; ++i) out_.push_back(static_cast<uint8_t>(d >> (8 * i)));
        }
        previousBack_ = back;
    }

private:
    std::vector<uint8_t>& out_;
    uint8_t escape_;
    // Starts at 0, so the very first reference uses the repeated-offset token only when its
    // distance is 1.
    std::size_t previousBack_ = 0;
};

}  // namespace

std::vector<uint8_t> lzEncode(const uint8_t* data, std::size_t size) {
    // The rarest byte makes the cheapest escape.
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < size; ++i) ++counts[data[i]];
    // min_element takes the lowest-valued byte among the rarest; with empty input every count is 0
    // and the escape is 0.
    const uint8_t escape = static_cast<uint8_t>(std::min_element(counts.begin(), counts.end()) - counts.begin());

    // The first kLzHeadSize bytes are a placeholder for the head, filled in once the sizes are
    // known.
    std::vector<uint8_t> block(archive::kLzHeadSize);
    block.reserve(size + size / 8 + 16);
    TokenWriter writer(block, escape);
    std::vector<int64_t> head(std::size_t{1} << kHashBits, -1);
    // The chain is a ring indexed by position modulo its size, which is at most 1 MiB and at least
    // 1. A link older than one ring length has been overwritten, so the search stops at distances
    // beyond chainMask − 1.
    std::vector<int64_t> chain(std::min(kWindow, std::max<std::size_t>(size, 1)), -1);
    const std::size_t chainMask = chain.size();

    auto insert = [&](std::size_t at) {
        if (at + kMinMatch > size) return;
        const uint32_t h = hashAt(data + at);
        chain[at % chainMask] = head[h];
        head[h] = static_cast<int64_t>(at);
    };

    std::size_t at = 0;
    while (at < size) {
        std::size_t bestLength = 0, bestBack = 0;
        if (at + kMinMatch <= size) {
            int64_t candidate = head[hashAt(data + at)];
            const std::size_t limit = std::min(kMaxMatch, size - at);
            // Walks at most 32 earlier positions with the same hash, newest first, and keeps the
            // longest match. It stops early on a match that reaches the limit.
            for (int depth = 0; depth < kChainDepth && candidate >= 0; ++depth) {
                const std::size_t from = static_cast<std::size_t>(candidate);
                const std::size_t back = at - from;
                if (back > chainMask - 1 || back == 0) break;
                std::size_t length = 0;
                while (length < limit && data[from + length] == data[at + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestBack = back;
                    if (length == limit) break;
                }
                candidate = chain[from % chainMask];
            }
        }
        if (bestLength >= kMinMatch) {
            writer.reference(bestLength, bestBack);
            // Every position a reference covers is hashed, so later matches can start inside it.
            for (std::size_t i = 0; i < bestLength; ++i) insert(at + i);
            at += bestLength;
        } else {
            writer.literal(data[at]);
            insert(at);
            ++at;
        }
    }

    // Both sizes go in little-endian as 32 bits: decoded in bytes 0–3 and encoded in bytes 4–7.
    // The encoded size counts the head too.
    const uint32_t decoded = static_cast<uint32_t>(size);
    const uint32_t encoded = static_cast<uint32_t>(block.size());
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<uint8_t>(decoded >> (8 * i));
        block[4 + i] = static_cast<uint8_t>(encoded >> (8 * i));
    }
    block[8] = escape;
    return block;
}

}  // namespace archive_pack
