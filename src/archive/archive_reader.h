// The archive reader: opens one archive file into an OpenArchive (header,
// key, descrambled header block), finds a member by its inner path through
// name keys and the directory tables, and reads the member: an LZ member is
// decoded whole at open, a raw member is read from the archive file on demand.
//
// A malformed archive never makes the reader step outside its buffers: every
// record is read through bounds-checked accessors of the header block, a
// member whose data lies past the end of the file is not found, and an LZ
// block that promises far more than its stored bytes could plausibly make is
// proved sound before memory is taken for its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"

namespace archive {

struct OpenArchive {
    int legacyLayout = 0;  // 1 for versions 0 to 5, 0 for version 6
    ArchiveHeader header{};
    int codePage = 0;
    int fileHandle = 0;       // plain read-only handle; 0 when closed
    uint64_t fileLength = 0;  // length of the archive file at open
    std::vector<uint8_t> headerBlock;
    // Offsets within headerBlock (the record holds no pointer into itself, so
    // it can be moved into a table slot).
    uint64_t nameTable = 0;
    uint64_t fileTable = 0;
    uint64_t rootDirectory = 0;
    uint64_t currentDirectory = 0;
    std::string path;  // the archive file's path on disk (UTF-8)
    ArchiveKey key{};
};

// The search key of one path component.
constexpr std::size_t kNameKeyCapacity = 1024;
struct NameKey {
    uint8_t upperName[kNameKeyCapacity] = {};
    uint16_t checkSum = 0;
    uint16_t wordCount = 0;
};

struct ArchiveMember {
    const OpenArchive* archive = nullptr;
    uint64_t entry = 0;               // offset of the entry in the header block
    // The whole member, for an LZ member (dataSize bytes). Not cleared
    // before decoding: the decoder writes every byte.
    std::unique_ptr<uint8_t[]> decodedData;
    bool compressed = false;
    uint64_t dataStart = 0;  // file offset of a raw member's first byte
    uint64_t dataSize = 0;
    int atEnd = 0;
    int64_t position = 0;
    int asyncRead = 0;
};

// 0: the archive is open; -1: it is not (the record then holds no handle and
// no buffer). `keyString` null (or empty) uses the built-in key. Fails when
// the record is already open, the file is no regular readable file, the magic
// shows under neither key, the version is above 6, the header block does not
// lie inside the file, or memory cannot be had.
int openArchiveStream(OpenArchive& archive, const char* path, const char* keyString = nullptr);
// 0; a record without a file handle is left untouched.
int closeArchive(OpenArchive& archive);

// The key of the first component of `path` (in the archive's code page); the
// number of bytes the component took goes to `consumed` when given. -1 when
// the component does not fit the key (more than 1023 bytes).
int makeNameKey(const OpenArchive& archive, NameKey& key, std::string_view path, std::size_t* consumed = nullptr);
// 0 and currentDirectory moved into the subdirectory of that name; -1 when
// there is none.
int findSubdirectory(OpenArchive& archive, const NameKey& key);
// 0 when the whole path was walked as directories; -1 when a component is no
// subdirectory (its key goes to `stoppedAt`, and currentDirectory stays where
// the walk had come).
int changeArchiveDirectory(OpenArchive& archive, std::string_view path, NameKey* stoppedAt = nullptr);
// The entry of the file at `innerPath`, or none. A path naming a directory
// is not found. currentDirectory is put back in every case.
std::optional<uint64_t> findMemberEntry(OpenArchive& archive, std::string_view innerPath);

// 0: open; -1: no such file, or its data does not lie inside the archive, or
// its LZ block is unsound, or memory cannot be had. The archive must stay
// open while the member is.
int openMember(ArchiveMember& member, OpenArchive& archive, std::string_view innerPath, int asyncRead = 0);
// Bytes copied; 0 at the end (the read made at the end sets atEnd).
uint32_t readMember(ArchiveMember& member, void* buffer, uint32_t bytes);
// whence: 1 from the position, 2 from the end, anything else from the start;
// clamped to 0..dataSize; clears atEnd. Returns 0.
int seekMember(ArchiveMember& member, int64_t offset, int whence);
int64_t tellMember(const ArchiveMember& member);
// -1 when atEnd is set, else 0.
int eofMember(const ArchiveMember& member);
// 1: no background read is pending (reads are always synchronous here).
int pollMember(const ArchiveMember& member);
int closeMember(ArchiveMember& member);

// Reads `bytes` bytes at file offset `fileOffset` and descrambles them as the
// bytes at stream position `streamPosition`. The count actually read.
uint64_t readScrambled(void* buffer, uint64_t bytes, int handle, uint64_t fileOffset, const ArchiveKey& key,
                       uint64_t streamPosition);

}  // namespace archive
