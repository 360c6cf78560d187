// Placeholder until the file layer lands: plain files through stdio.
#include "platform/files.h"

#include <cstdio>

#include "platform/detail/modules.h"

namespace platform {
bool readWholeFile(const char* path, std::vector<uint8_t>& data) {
    data.clear();
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return true;
}
int64_t fileSize(const char*) { return -1; }
int fileOpen(const char*) { return 0; }
std::size_t fileRead(void*, std::size_t, int) { return 0; }
int fileSeek(int, int64_t, int) { return -1; }
int64_t fileTell(int) { return -1; }
int fileEof(int) { return -1; }
int fileClose(int) { return -1; }
bool listDirectory(const char*, const char*, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    return false;
}
namespace detail {
void startFiles() {}
void endFiles() {}
}  // namespace detail
}  // namespace platform
