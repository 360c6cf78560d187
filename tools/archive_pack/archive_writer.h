// Writes archives the game reads: every header version 0 to 6, the primary
// or the fallback key, raw or LZ members, names in any of the code pages.
// Used by the pack_archive tool, by tests and by the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace archive_pack {

enum class KeyChoice { Primary, Fallback };

struct PackOptions {
    int version = 6;
    KeyChoice key = KeyChoice::Primary;
    // Key string for the primary key; none means the built-in fill, the only
    // key the game itself reads with.
    std::optional<std::string> keyString;
    bool compress = false;  // LZ members (versions 2 and up)
    // Written into the header of versions 4 to 6 as it is; the names are
    // encoded in the code page the reader will take from it.
    uint64_t codePage = 932;
};

// One file to pack: a UTF-8 path with "/" between its components and its
// bytes. A path ending in "/" stands for an empty directory.
struct PackFile {
    std::string path;
    std::vector<uint8_t> data;
    bool storeRaw = false;  // raw even when the archive compresses
};

// Where things were put, in file offsets, so that tests can aim at them.
struct PackedEntry {
    std::string path;
    bool isDirectory = false;
    uint64_t entryOffset = 0;  // the ArchiveFileEntry
    uint64_t nameOffset = 0;   // its ArchiveNameEntry
    uint64_t dataOffset = 0;   // first stored byte (files)
    uint64_t storedSize = 0;
    uint64_t dataSize = 0;
    bool compressed = false;
};

struct PackedArchive {
    std::vector<uint8_t> bytes;  // as stored (scrambled)
    std::vector<uint8_t> plain;  // the same before scrambling
    int version = 0;
    uint64_t dataAreaOffset = 0;
    uint64_t headerBlockOffset = 0;
    uint64_t headerBlockSize = 0;
    uint64_t fileTableOffset = 0;       // file offset of the file table
    uint64_t directoryTableOffset = 0;  // file offset of the directory table
    std::vector<PackedEntry> entries;

    const PackedEntry* find(const std::string& path) const;
    // Changes the plain bytes at `offset` and the stored ones with them: the
    // difference XORs in the same under any key and position.
    void patch(uint64_t offset, const void* data, std::size_t size);
    void patchU32(uint64_t offset, uint32_t value);
    void patchU64(uint64_t offset, uint64_t value);
    uint32_t plainU32(uint64_t offset) const;
};

// false (with a reason in `error`) when a name cannot be written in the code
// page, holds a separator or is too long, or the version is out of range.
bool buildArchive(const std::vector<PackFile>& files, const PackOptions& options, PackedArchive& out,
                  std::string* error = nullptr);
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Every regular file and directory under `folder`, names in order.
bool collectFolder(const std::string& folder, std::vector<PackFile>& files, std::string* error = nullptr);
bool packFolder(const std::string& folder, const std::string& outPath, const PackOptions& options,
                std::string* error = nullptr);

// A whole LZ block (head and body) that decodes to `data`.
std::vector<uint8_t> lzEncode(const uint8_t* data, std::size_t size);

}  // namespace archive_pack
