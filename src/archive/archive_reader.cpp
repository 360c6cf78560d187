/*
 * Opens an archive file, reads its header block into memory unscrambled, and serves members out of
 * it. openArchiveStream picks the key under which the magic shows and keeps the block; lookups
 * then walk the directory records in that block. makeNameKey builds the comparable form of one
 * path component, findSubdirectory moves the archive's currentDirectory, and findMemberEntry puts
 * currentDirectory back afterwards. openMember checks a member's bounds: raw members are read from
 * the file on demand, while LZ members are decoded whole at open time. readMember, seekMember and
 * tellMember then work only on the member's position.
 */
#include "archive/archive_reader.h"

#include <cstring>
#include <new>

#include "archive/codepage.h"
#include "archive/plainfile.h"

namespace archive {
namespace {

// Mask for the low 32 bits; legacy layouts also use this all-ones value as a member's storedSize
// to mark it raw.
constexpr uint64_t kLow32 = 0xFFFFFFFFull;
// An LZ member whose decoded size stays within this much of its stored size
// is decoded straight into its buffer (see openMember).
constexpr uint64_t kTrustedExpansion = 16;
// Added to the 16x allowance: with storedSize 100, up to 100*16 + 1048576 = 1050176 decoded bytes
// is allocated without a trial decode.
constexpr uint64_t kTrustedExtraBytes = 1u << 20;

// Bounds-checked reads of the header block: a record that reaches past the
// block reads as absent.
struct BlockView {
    // Points into the archive's headerBlock without owning it.
    const uint8_t* data;
    uint64_t size;

    // Written as length <= size - offset after offset <= size so that nothing can overflow: with
    // size 100 and offset 96, a length of 4 holds but 5 does not.
    bool holds(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    // Little-endian, with no bounds check of its own; callers check holds() first.
    uint32_t u32(uint64_t offset) const {
        const uint8_t* p = data + offset;
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    // Low word first, as in the file.
    uint64_t u64(uint64_t offset) const { return u32(offset) | (static_cast<uint64_t>(u32(offset + 4)) << 32); }
};

BlockView blockOf(const OpenArchive& a) { return {a.headerBlock.data(), a.headerBlock.size()}; }

// An entry widened to 64-bit fields whatever the layout.
struct EntryFields {
    uint64_t nameOffset = 0;
    uint64_t attributes = 0;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
    uint64_t storedSize = 0;
};

bool readEntry(const OpenArchive& a, uint64_t offset, EntryFields& e) {
    const BlockView b = blockOf(a);
    const int version = a.header.version;
    if (!b.holds(offset, archiveFileEntrySize(version))) return false;
    // Legacy entries put their fields at 0, 4, 32, 36 and 40; version 6 puts them at 0, 8, 40, 48
    // and 56. Versions 0 and 1 have no stored size, so kLow32 stands in and openMember reads the
    // member as raw.
    if (a.legacyLayout) {
        e.nameOffset = b.u32(offset);
        e.attributes = b.u32(offset + 4);
        e.dataOffset = b.u32(offset + 32);
        e.dataSize = b.u32(offset + 36);
        e.storedSize = version >= 2 ? b.u32(offset + 40) : kLow32;
    } else {
        // Offsets inside the header block use their low 32 bits.
        e.nameOffset = b.u64(offset) & kLow32;
        e.attributes = b.u64(offset + 8);
        e.dataOffset = b.u64(offset + 40);
        e.dataSize = b.u64(offset + 48);
        e.storedSize = b.u64(offset + 56);
    }
    return true;
}

struct DirectoryFields {
    uint64_t entryCount = 0;
    uint64_t firstEntryOffset = 0;
};

// A legacy record keeps the entry count and first entry at +8 and +12; version 6 keeps them at +16
// and +24, using only the low 32 bits.
bool readDirectory(const OpenArchive& a, uint64_t offset, DirectoryFields& d) {
    const BlockView b = blockOf(a);
    if (!b.holds(offset, archiveDirectoryRecordSize(a.header.version))) return false;
    if (a.legacyLayout) {
        d.entryCount = b.u32(offset + 8);
        d.firstEntryOffset = b.u32(offset + 12);
    } else {
        d.entryCount = b.u64(offset + 16) & kLow32;
        d.firstEntryOffset = b.u64(offset + 24) & kLow32;
    }
    return true;
}

// A name record is a u16 word count, a u16 checksum, then 4*wordCount bytes of upper-cased,
// zero-padded name; the two cheap fields are compared before the bytes.
bool nameMatches(const OpenArchive& a, uint64_t nameOffset, const NameKey& key) {
    const BlockView b = blockOf(a);
    if (!b.holds(nameOffset, 4)) return false;
    const uint16_t wordCount = static_cast<uint16_t>(b.data[nameOffset] | (b.data[nameOffset + 1] << 8));
    const uint16_t checkSum = static_cast<uint16_t>(b.data[nameOffset + 2] | (b.data[nameOffset + 3] << 8));
    if (wordCount != key.wordCount || checkSum != key.checkSum) return false;
    const uint64_t bytes = 4ull * wordCount;
    if (!b.holds(nameOffset + 4, bytes)) return false;
    return std::memcmp(b.data + nameOffset + 4, key.upperName, bytes) == 0;
}

// The first entry of the current directory that matches `key` and is a
// directory (`wantDirectory`) or a file. Walks only entries inside the block,
// so a count that promises more ends the walk early.
std::optional<uint64_t> findEntry(const OpenArchive& a, const NameKey& key, bool wantDirectory) {
    DirectoryFields dir;
    if (!readDirectory(a, a.currentDirectory, dir)) return std::nullopt;
    const uint64_t entrySize = archiveFileEntrySize(a.header.version);
    // A directory's entries lie one after another from the file table plus its first offset.
    const uint64_t first = a.fileTable + dir.firstEntryOffset;
    for (uint64_t i = 0; i < dir.entryCount; ++i) {
        const uint64_t offset = first + i * entrySize;
        EntryFields e;
        if (!readEntry(a, offset, e)) break;
        const bool isDirectory = (e.attributes & kDirectoryAttribute) != 0;
        // Files and directories are searched apart, so one never shadows the other when they share
        // a name.
        if (isDirectory != wantDirectory) continue;
        if (nameMatches(a, e.nameOffset, key)) return offset;
    }
    return std::nullopt;
}

bool isSeparatorCode(int code) { return code == '\\' || code == '/'; }

// One character of `path` at `at`: its length, or 0 at the end of the text
// (the end of the view or a zero character).
std::size_t charAt(int codePage, std::string_view path, std::size_t at, int* code) {
    // A zero code also ends the text, so an embedded zero ends the path there.
    if (at >= path.size()) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(path.data()) + at;
    const std::size_t length = codePageCharLength(codePage, p, path.size() - at);
    *code = codePageAsciiCode(codePage, p, length);
    return *code == 0 ? 0 : length;
}

// Complete: every component named a directory. Stopped: one did not, and the key holds that
// component. Unusable: a component was too long for the key.
enum class Walk { Complete, Stopped, Unusable };

// Starts from the current directory and leaves it moved. For "A/B/c.png", A and B become current
// in turn, then c.png is not a directory, so the result is Stopped with the key holding c.png.
Walk walkDirectories(OpenArchive& a, std::string_view path, NameKey& key) {
    std::size_t pos = 0;
    for (;;) {
        std::size_t consumed = 0;
        if (makeNameKey(a, key, path.substr(pos), &consumed) != 0) return Walk::Unusable;
        const std::size_t end = pos + consumed;
        int code = -1;
        const std::size_t separatorLength = charAt(a.codePage, path, end, &code);
        const bool atPathEnd = separatorLength == 0;
        // An empty component before a separator, as with a leading "/" or in "A//B", jumps back to
        // the root.
        if (consumed == 0 && !atPathEnd) {
            a.currentDirectory = a.rootDirectory;
        } else if (findSubdirectory(a, key) != 0) {
            return Walk::Stopped;
        }
        if (atPathEnd) return Walk::Complete;
        int next = -1;
        // A trailing separator completes the walk, so "A/" names directory A.
        if (charAt(a.codePage, path, end + separatorLength, &next) == 0) return Walk::Complete;
        pos = end + separatorLength;
    }
}

bool holdsSeparator(int codePage, std::string_view path) {
    std::size_t at = 0;
    int code = -1;
    while (std::size_t length = charAt(codePage, path, at, &code)) {
        if (isSeparatorCode(code)) return true;
        at += length;
    }
    return false;
}

// True only when a + b neither overflows nor exceeds limit; with limit 30, 10 + 20 passes and 10 +
// 21 does not.
bool addWithin(uint64_t a, uint64_t b, uint64_t limit, uint64_t* sum) {
    uint64_t s;
    if (__builtin_add_overflow(a, b, &s) || s > limit) return false;
    if (sum) *sum = s;
    return true;
}

}  // namespace

// Only the bytes actually read are unscrambled, and the count returned tells the caller how many
// there were. The stream position is separate from the file offset because versions 5 and 6 key
// each region from its own start.
uint64_t readScrambled(void* buffer, uint64_t bytes, int handle, uint64_t fileOffset, const ArchiveKey& key,
                       uint64_t streamPosition) {
    const uint64_t got = archive::plainFileReadAt(handle, fileOffset, buffer, static_cast<std::size_t>(bytes));
    scrambleXor(buffer, got, streamPosition, key);
    return got;
}

// Needs an unopened OpenArchive. Every failure goes through fail(), which closes the handle and
// resets the archive, so no half-opened state remains.
int openArchiveStream(OpenArchive& a, const char* path, const char* keyString) {
    if (a.fileHandle != 0 || !path) return -1;
    a.header = ArchiveHeader{};
    const int handle = archive::plainFileOpen(path);
    if (handle == 0) return -1;
    auto fail = [&] {
        archive::plainFileClose(handle);
        a = OpenArchive{};
        return -1;
    };
    const int64_t length = archive::plainFileLength(handle);
    if (length < 0) return fail();
    a.fileLength = static_cast<uint64_t>(length);
    a.path = path;

    // The key that shows the magic scrambles the whole file.
    uint8_t head[48] = {};
    // The derived key is tried first and the fallback second; only the two magic bytes decide
    // between them.
    a.key = deriveArchiveKey(keyString);
    if (readScrambled(head, 4, handle, 0, a.key, 0) != 4) return fail();
    if ((head[0] | (head[1] << 8)) != kArchiveMagic) {
        a.key = fallbackArchiveKey();
        if (readScrambled(head, 4, handle, 0, a.key, 0) != 4) return fail();
        if ((head[0] | (head[1] << 8)) != kArchiveMagic) return fail();
    }
    ArchiveHeader& h = a.header;
    h.magic = kArchiveMagic;
    h.version = static_cast<uint16_t>(head[2] | (head[3] << 8));
    if (h.version > kNewestArchiveVersion) return fail();
    const std::size_t rest = archiveHeaderLength(h.version) - 4;
    // The rest continues the same key stream at position 4.
    if (readScrambled(head + 4, rest, handle, 4, a.key, 4) != rest) return fail();
    parseArchiveHeaderRest(h, head + 4);
    a.legacyLayout = h.version < 6 ? 1 : 0;
    a.codePage = nameCodePageOf(h.version, h.codePage);

    // The block must lie inside the file; this also caps its allocation by
    // the file's real size.
    if (!addWithin(h.headerBlockOffset, h.headerBlockSize, a.fileLength, nullptr)) return fail();
    try {
        // May throw bad_alloc, which fails the open.
        a.headerBlock.resize(h.headerBlockSize);
    } catch (const std::bad_alloc&) {
        return fail();
    }
    const uint64_t streamPosition = scramblesByRegion(h.version) ? 0 : h.headerBlockOffset;
    if (readScrambled(a.headerBlock.data(), h.headerBlockSize, handle, h.headerBlockOffset, a.key, streamPosition) !=
        h.headerBlockSize) {
        return fail();
    }
    // Version 6 offsets into the block use their low 32 bits; legacy offsets are already 32-bit.
    const uint64_t inBlock = a.legacyLayout ? ~0ull : kLow32;
    a.nameTable = 0;
    a.fileTable = h.fileTableOffset & inBlock;
    a.rootDirectory = h.directoryTableOffset & inBlock;
    a.currentDirectory = a.rootDirectory;
    // Set last, so a non-zero handle marks a fully opened archive.
    a.fileHandle = handle;
    return 0;
}

// Closing an archive that is not open succeeds and does nothing.
int closeArchive(OpenArchive& a) {
    if (a.fileHandle == 0) return 0;
    archive::plainFileClose(a.fileHandle);
    a = OpenArchive{};
    return 0;
}

// Reads one component, up to a separator or the end, upper-casing only a to z. "ab" becomes
// 'A','B',0,0, with wordCount (2+4)/4 = 1 and checkSum 65+66 = 131; a four-byte name gets four
// zero bytes and wordCount 2. The checksum is the byte sum cut to 16 bits.
int makeNameKey(const OpenArchive& a, NameKey& key, std::string_view path, std::size_t* consumed) {
    std::size_t n = 0;
    std::size_t at = 0;
    uint32_t sum = 0;
    int code = -1;
    while (std::size_t length = charAt(a.codePage, path, at, &code)) {
        if (isSeparatorCode(code)) break;
        // Too long for the key: -1, and consumed is left unwritten.
        if (n + length > kNameKeyCapacity - 1) return -1;
        const auto* src = reinterpret_cast<const uint8_t*>(path.data()) + at;
        if (code >= 'a' && code <= 'z') {
            codePageWriteAscii(a.codePage, code - ('a' - 'A'), key.upperName + n);
        } else {
            std::memcpy(key.upperName + n, src, length);
        }
        for (std::size_t i = 0; i < length; ++i) sum += key.upperName[n + i];
        n += length;
        at += length;
    }
    if (consumed) *consumed = at;
    const std::size_t padded = (n / 4 + 1) * 4;  // 1 to 4 zero bytes after the name
    std::memset(key.upperName + n, 0, padded - n);
    key.wordCount = static_cast<uint16_t>((n + 4) / 4);
    key.checkSum = static_cast<uint16_t>(sum);
    return 0;
}

// A directory entry's dataOffset counts from the directory table, so it is added to rootDirectory,
// and an overflow is refused. findEntry has already read the entry, so readEntry cannot fail here.
int findSubdirectory(OpenArchive& a, const NameKey& key) {
    const std::optional<uint64_t> found = findEntry(a, key, true);
    if (!found) return -1;
    EntryFields e;
    readEntry(a, *found, e);
    const uint64_t inBlock = a.legacyLayout ? ~0ull : kLow32;
    uint64_t target;
    if (__builtin_add_overflow(a.rootDirectory, e.dataOffset & inBlock, &target)) return -1;
    a.currentDirectory = target;
    return 0;
}

// Unlike findMemberEntry, this leaves currentDirectory wherever the walk ended. On failure
// stoppedAt holds the component that was not found.
int changeArchiveDirectory(OpenArchive& a, std::string_view path, NameKey* stoppedAt) {
    NameKey local;
    NameKey& key = stoppedAt ? *stoppedAt : local;
    return walkDirectories(a, path, key) == Walk::Complete ? 0 : -1;
}

// A name without separators is looked up as a file in the current directory. Otherwise the walk
// must stop, and the component it stopped at is looked up as a file in the directory it reached.
std::optional<uint64_t> findMemberEntry(OpenArchive& a, std::string_view innerPath) {
    const uint64_t remembered = a.currentDirectory;
    std::optional<uint64_t> result;
    NameKey key;
    bool search = true;
    if (!holdsSeparator(a.codePage, innerPath)) {
        search = makeNameKey(a, key, innerPath) == 0;
    } else {
        // A path that walks completely names a directory: no file.
        search = walkDirectories(a, innerPath, key) == Walk::Stopped;
    }
    if (search) result = findEntry(a, key, false);
    // Restored so that a lookup never moves the archive's current directory.
    a.currentDirectory = remembered;
    return result;
}

int openMember(ArchiveMember& m, OpenArchive& a, std::string_view innerPath, int asyncRead) {
    m = ArchiveMember{};
    m.archive = &a;
    m.asyncRead = asyncRead;
    if (a.fileHandle == 0) {
        m = ArchiveMember{};
        return -1;
    }
    const std::optional<uint64_t> entry = findMemberEntry(a, innerPath);
    EntryFields e;
    if (!entry || !readEntry(a, *entry, e)) {
        m = ArchiveMember{};
        return -1;
    }
    m.entry = *entry;
    const int version = a.header.version;
    // Raw when the version stores nothing compressed, or when storedSize is all ones at the
    // layout's width.
    const bool raw = !membersMayBeCompressed(version) || (a.legacyLayout ? e.storedSize == kLow32 : e.storedSize == ~0ull);
    uint64_t start;
    if (!addWithin(a.header.dataAreaOffset, e.dataOffset, ~0ull, &start)) {
        m = ArchiveMember{};
        return -1;
    }
    m.dataStart = start;
    if (raw) {
        // Raw data is read on demand; it must lie inside the file, so that
        // reads never come up short of what the member promises.
        if (!addWithin(start, e.dataSize, a.fileLength, nullptr)) {
            m = ArchiveMember{};
            return -1;
        }
        m.dataSize = e.dataSize;
        return 0;
    }
    // LZ member sizes use their low 32 bits.
    const uint64_t dataSize = e.dataSize & kLow32;
    const uint64_t storedSize = e.storedSize & kLow32;
    // The stored bytes must hold at least the LZ head and lie inside the file.
    if (storedSize < kLzHeadSize || !addWithin(start, storedSize, a.fileLength, nullptr)) {
        m = ArchiveMember{};
        return -1;
    }
    try {
        // Read over whole, so not cleared first.
        std::unique_ptr<uint8_t[]> stored(new uint8_t[storedSize]);
        // Versions 5 and 6 start an LZ member's key stream at its decoded size; older ones use the
        // file offset.
        const uint64_t streamPosition = scramblesByRegion(version) ? dataSize : start;
        if (readScrambled(stored.get(), storedSize, a.fileHandle, start, a.key, streamPosition) != storedSize) {
            m = ArchiveMember{};
            return -1;
        }
        LzBlockHead head;
        // The result can be ignored because storedSize >= 9 was checked above.
        readLzHead(stored.get(), storedSize, head);
        if (head.decodedSize != dataSize || head.encodedSize != storedSize) {
            m = ArchiveMember{};
            return -1;
        }
        // Memory for the output is taken at once only while it stays within
        // a small multiple of the stored bytes; a block that promises more
        // must first prove, token by token, that it really makes that much.
        const bool plausible = dataSize <= storedSize * kTrustedExpansion + kTrustedExtraBytes;
        if (!plausible && lzDecode(stored.get(), storedSize, nullptr, dataSize) != static_cast<int64_t>(dataSize)) {
            m = ArchiveMember{};
            return -1;
        }
        m.decodedData.reset(new uint8_t[dataSize]);
        if (lzDecode(stored.get(), storedSize, m.decodedData.get(), dataSize) !=
            static_cast<int64_t>(dataSize)) {
            m = ArchiveMember{};
            return -1;
        }
    } catch (const std::bad_alloc&) {
        m = ArchiveMember{};
        return -1;
    }
    m.compressed = true;
    m.dataSize = dataSize;
    return 0;
}

// At or past the end, atEnd is set and reads return 0 until a seek clears it. For raw members in
// versions 5 and 6, the key stream continues from dataSize + position: with dataSize 100 and
// position 10, that is 110.
uint32_t readMember(ArchiveMember& m, void* buffer, uint32_t bytes) {
    if (!m.archive) return 0;
    if (m.atEnd) return 0;
    const uint64_t position = static_cast<uint64_t>(m.position);
    if (position >= m.dataSize) {
        m.atEnd = 1;
        return 0;
    }
    uint64_t n = bytes;
    if (n > m.dataSize - position) n = m.dataSize - position;
    // A null buffer with bytes to give returns 0 without moving.
    if (n > 0 && !buffer) return 0;
    if (m.compressed) {
        if (n > 0) std::memcpy(buffer, m.decodedData.get() + position, n);  // buffer may be null for 0
    } else {
        const OpenArchive& a = *m.archive;
        const uint64_t fileOffset = m.dataStart + position;
        const uint64_t streamPosition = scramblesByRegion(a.header.version) ? m.dataSize + position : fileOffset;
        const uint64_t got = readScrambled(buffer, n, a.fileHandle, fileOffset, a.key, streamPosition);
        if (got == 0 && n > 0) {
            // The archive file was cut short after it was opened: the data
            // is gone, so this read is the end.
            m.atEnd = 1;
            return 0;
        }
        n = got;
    }
    // A short read that reaches the end does not set atEnd: with dataSize 10 at position 8,
    // reading 5 gives 2, and only the next read reports the end.
    m.atEnd = 0;
    m.position += static_cast<int64_t>(n);
    return static_cast<uint32_t>(n);
}

// whence 1 counts from the position, 2 from the end, and anything else from the start. The target
// is clamped to [0, size]: with size 100 at position 90, +20 from the position lands on 100.
// Always returns 0 and clears atEnd.
int seekMember(ArchiveMember& m, int64_t offset, int whence) {
    const int64_t size = static_cast<int64_t>(m.dataSize);
    int64_t base = 0;
    if (whence == 1) base = m.position;
    if (whence == 2) base = size;
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : size;
    if (target > size) target = size;
    if (target < 0) target = 0;
    m.position = target;
    m.atEnd = 0;
    return 0;
}

int64_t tellMember(const ArchiveMember& m) { return m.position; }
int eofMember(const ArchiveMember& m) { return m.atEnd ? -1 : 0; }
// Always reports the member ready.
int pollMember(const ArchiveMember&) { return 1; }

// Resetting the member also releases its decoded data.
int closeMember(ArchiveMember& m) {
    m = ArchiveMember{};
    return 0;
}

}  // namespace archive
