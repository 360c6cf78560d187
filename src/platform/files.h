// Files by path, as every load of the game reaches them: through the file
// operation table, which by default is the archive-aware layer (a directory
// on the path may be packed in an archive; the plain file is the fallback).
// Read-only. File handles are ints; 0 means failure. A valid handle has its
// top bits set, so it reads as a negative int: test it against 0 only.
// Every operation refuses a handle it did not give out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// -1 when the file cannot be opened.
int64_t fileSize(const char* path);
int fileOpen(const char* path);
// Reads up to `bytes` bytes; returns the number read (0 for a bad handle).
std::size_t fileRead(void* buffer, std::size_t bytes, int handle);
// whence: 0 from the start, 1 from the current position, 2 from the end. 0
// on success, -1 on failure.
int fileSeek(int handle, int64_t offset, int whence);
int64_t fileTell(int handle);
// -1 once a read has met the end, else 0 (-1 also for a bad handle).
int fileEof(int handle);
int fileClose(int handle);

// The whole file; false (and `data` empty) when it cannot be opened or read.
bool readWholeFile(const char* path, std::vector<uint8_t>& data);

// One entry of a directory listing.
struct DirectoryEntry {
    std::string name;  // the bare name, no folder
    bool isDirectory = false;
};
// Lists the entries of `folder` whose names end with `suffix` (compared
// without regard to ASCII case), sorted by name so the order is the same on
// every machine. false when the folder cannot be read or nothing matches.
bool listDirectory(const char* folder, const char* suffix, std::vector<DirectoryEntry>& entries);

}  // namespace platform
