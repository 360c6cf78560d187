// Plain read-only files of the operating system, under the archive layer.
// Handles are ints; 0 means failure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

int plainFileOpen(const char* path);
std::size_t plainFileRead(void* buffer, std::size_t bytes, int handle);
int plainFileSeek(int handle, int64_t offset, int whence);
int64_t plainFileTell(int handle);
int plainFileEof(int handle);
int plainFileClose(int handle);

}  // namespace platform
