// The bytes of an archive file: header of every version 0 to 6, the sizes of
// its records, the keys and scrambling that cover every byte, and the LZ
// blocks that compressed members are stored in. Pure byte work, no files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace archive {

constexpr std::size_t ArchiveKeyLength = 12;
using ArchiveKey = std::array<uint8_t, ArchiveKeyLength>;

constexpr uint16_t kArchiveMagic = 0x5844;  // "DX" read as a little-endian u16
constexpr int kNewestArchiveVersion = 6;
constexpr uint64_t kDirectoryAttribute = 0x10;
constexpr int kDefaultNameCodePage = 932;

// The header as read, widened to the 64-bit layout of version 6.
struct ArchiveHeader {
    uint16_t magic = 0;
    uint16_t version = 0;
    uint32_t headerBlockSize = 0;
    uint64_t dataAreaOffset = 0;
    uint64_t headerBlockOffset = 0;
    uint64_t fileTableOffset = 0;
    uint64_t directoryTableOffset = 0;
    uint64_t codePage = 0;
};

// Header length in bytes: 24, 28 or 48.
std::size_t archiveHeaderLength(int version);
// ArchiveFileEntry: 40 bytes in versions 0 and 1, 44 in 2 to 5, 64 in 6.
std::size_t archiveFileEntrySize(int version);
// ArchiveDirectoryRecord: 16 bytes, 32 in version 6.
std::size_t archiveDirectoryRecordSize(int version);
// Versions 5 and 6 scramble the header block from 0 and member data from the
// member's dataSize; older ones by file offset.
inline bool scramblesByRegion(int version) { return version >= 5; }
// Versions 0 and 1 store every member raw.
inline bool membersMayBeCompressed(int version) { return version >= 2; }

// Parses the header fields after the first four bytes (magic and version are
// already in `header`); `rest` holds archiveHeaderLength(version) - 4 bytes.
void parseArchiveHeaderRest(ArchiveHeader& header, const uint8_t* rest);
// The code page the names are read in: values outside the known set, and in
// version 6 any value with a non-zero upper half, read as 932; versions 0 to
// 3 are always 932.
int nameCodePageOf(int version, uint64_t rawCodePage);

// The primary key: from the key string when one is given (its bytes repeated
// to fill the 12 places), else from the built-in fill; each place then goes
// through its own fixed byte transformation. An empty string counts as none.
ArchiveKey deriveArchiveKey(const char* keyString);
// Twelve equal bytes of the built-in fallback value.
ArchiveKey fallbackArchiveKey();
// XORs `length` bytes in place with the key, the first byte standing at
// stream position `position` (byte P takes key[P mod 12]).
void scrambleXor(void* buffer, uint64_t length, uint64_t position, const ArchiveKey& key);

// LZ blocks: a 9-byte head (decodedSize, encodedSize, escape) and a body of
// tokens.
constexpr std::size_t kLzHeadSize = 9;
struct LzBlockHead {
    uint32_t decodedSize = 0;
    uint32_t encodedSize = 0;
    uint8_t escape = 0;
};
// false when fewer than 9 bytes are given.
bool readLzHead(const uint8_t* block, std::size_t available, LzBlockHead& head);
// The size the head promises (what the block decodes to when it is sound).
int64_t lzDecodedSize(const uint8_t* block, std::size_t available);
// Decodes the block into `out` (room for `capacity` bytes) and returns the
// number of bytes written. With `out` null nothing is written and the same
// count is returned, so a block can be checked before memory is taken for it.
// -1 when the block is unsound: head past `available`, a body cut inside a
// token, a back-reference before the start of the output, or output past
// `capacity`. Never reads or writes outside the given buffers.
int64_t lzDecode(const uint8_t* block, std::size_t available, uint8_t* out, std::size_t capacity);

}  // namespace archive
