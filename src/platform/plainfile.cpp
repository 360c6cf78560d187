// Placeholder until the file layer lands.
#include "platform/plainfile.h"

namespace platform {
int plainFileOpen(const char*) { return 0; }
std::size_t plainFileRead(void*, std::size_t, int) { return 0; }
int plainFileSeek(int, int64_t, int) { return -1; }
int64_t plainFileTell(int) { return -1; }
int plainFileEof(int) { return -1; }
int plainFileClose(int) { return -1; }
}  // namespace platform
