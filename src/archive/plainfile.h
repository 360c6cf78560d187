// Plain read-only files of the operating system, under the archive layer.
// Handles are ints; 0 means failure, and every operation refuses a bad handle
// quietly. Only regular files open: a directory, a FIFO or a device named
// like a data file is refused instead of blocking or failing later.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// UTF-8 (or raw byte) path; 0 when the file cannot be opened for reading.
int plainFileOpen(const char* path);
// Reads up to `bytes` bytes; returns the number read. A read that finds
// nothing left sets the end flag.
std::size_t plainFileRead(void* buffer, std::size_t bytes, int handle);
// Reads whole elements only and returns how many: at the end of the file the
// position moves over whole elements only. 0 for an element size of 0. A read
// that finds not one whole element left sets the end flag and returns 0.
std::size_t plainFileReadElements(void* buffer, std::size_t size, std::size_t count, int handle);
// Reads up to `bytes` bytes at `offset` without moving the position or
// touching the end flag, so several readers can share one handle.
std::size_t plainFileReadAt(int handle, uint64_t offset, void* buffer, std::size_t bytes);
// whence: 0 from the start, 1 from the position, 2 from the end; any other
// whence fails with -1. The position is clamped to 0..file length and the
// end flag cleared. 0 on success.
int plainFileSeek(int handle, int64_t offset, int whence);
// The position; -1 for a bad handle.
int64_t plainFileTell(int handle);
// The file's current length; -1 for a bad handle.
int64_t plainFileLength(int handle);
// -1 while the end flag is set, else 0; -1 for a bad handle.
int plainFileEof(int handle);
// 1: no background read is pending (reads are always synchronous); -1 for a
// bad handle.
int plainFileIdle(int handle);
// 0 on success, -1 for a bad handle.
int plainFileClose(int handle);

}  // namespace archive
