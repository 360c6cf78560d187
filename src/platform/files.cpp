// Files by path: every load goes through the table of file operations, whose
// default contents are the archive-aware layer. The game's paths are UTF-8;
// the table speaks UTF-16.
#include "platform/files.h"

#include <algorithm>
#include <limits>

#include "archive/codepage.h"
#include "archive/file_layer.h"
#include "platform/detail/modules.h"

namespace platform {
namespace {

// Loads may come before kitStart (tests, tools): the table is filled from the
// first use, and the layer starts itself on its first open.
const archive::FileOperationTable& table() { return archive::archiveFileOperations(); }

std::u16string startUpDirectory;
bool filesStarted = false;

// A handle the layer gave out carries its tag; anything else (0, -1, a
// stray int) is refused here, before it could reach another file's entry.
bool isFileHandle(int handle) {
    return (static_cast<uint32_t>(handle) & ~archive::kFileHandleIndexMask) == archive::kFileHandleTag;
}

}  // namespace

int fileOpen(const char* path) {
    if (!path) return 0;
    const std::u16string wide = archive::utf8ToUtf16(path);
    return static_cast<int>(table().open(wide.c_str(), 0, 1, 0));
}

std::size_t fileRead(void* buffer, std::size_t bytes, int handle) {
    if (!isFileHandle(handle) || !buffer) return 0;
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (done < bytes) {
        const uint32_t ask = static_cast<uint32_t>(std::min<std::size_t>(bytes - done, 1u << 30));
        const uint32_t got = table().read(out + done, 1, ask, static_cast<uint32_t>(handle));
        if (got == 0xFFFFFFFFu) break;
        done += got;
        if (got < ask) break;
    }
    return done;
}

int fileSeek(int handle, int64_t offset, int whence) {
    if (!isFileHandle(handle) || whence < 0 || whence > 2) return -1;
    return table().seek(static_cast<uint32_t>(handle), offset, whence);
}

int64_t fileTell(int handle) {
    if (!isFileHandle(handle)) return -1;
    return table().tell(static_cast<uint32_t>(handle));
}

int fileEof(int handle) {
    if (!isFileHandle(handle)) return -1;
    return table().eof(static_cast<uint32_t>(handle));
}

int fileClose(int handle) {
    if (!isFileHandle(handle)) return -1;
    return table().close(static_cast<uint32_t>(handle));
}

int64_t fileSize(const char* path) {
    // Open, seek to the end, ask the position: for an archive member this is
    // its decoded size, not the bytes it takes in the archive.
    const int handle = fileOpen(path);
    if (handle == 0) return -1;
    int64_t size = -1;
    if (fileSeek(handle, 0, 2) == 0) size = fileTell(handle);
    fileClose(handle);
    return size;
}

bool readWholeFile(const char* path, std::vector<uint8_t>& data) {
    data.clear();
    const int handle = fileOpen(path);
    if (handle == 0) return false;
    bool ok = false;
    if (fileSeek(handle, 0, 2) == 0) {
        const int64_t size = fileTell(handle);
        if (size >= 0 && static_cast<uint64_t>(size) <= std::numeric_limits<std::size_t>::max() / 2 &&
            fileSeek(handle, 0, 0) == 0) {
            try {
                data.resize(static_cast<std::size_t>(size));
                const std::size_t got = fileRead(data.data(), data.size(), handle);
                data.resize(got);
                ok = got == static_cast<std::size_t>(size);
            } catch (const std::bad_alloc&) {
                data.clear();
            }
        }
    }
    fileClose(handle);
    if (!ok) data.clear();
    return ok;
}

bool listDirectory(const char* folder, const char* suffix, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    if (!folder) return false;
    const std::string pattern = std::string(*folder ? folder : ".") + "/*" + (suffix ? suffix : "");
    const std::u16string wide = archive::utf8ToUtf16(pattern);
    archive::FoundFile found;
    const int search = table().findFirst(wide.c_str(), &found);
    if (search < 0) return false;
    do {
        entries.push_back({found.name, found.isDirectory});
    } while (table().findNext(search, &found) == 0);
    table().findClose(search);
    return !entries.empty();
}

namespace detail {

void startFiles() {
    archive::initArchiveLayer();
    char16_t buffer[3072 / sizeof(char16_t)] = {};
    table().getCurrentDirectorySized(buffer, sizeof buffer);
    startUpDirectory = buffer;
    filesStarted = true;
}

void endFiles() {
    if (filesStarted && !startUpDirectory.empty()) table().changeDirectory(startUpDirectory.c_str());
    filesStarted = false;
    archive::endArchiveLayer();
}

}  // namespace detail
}  // namespace platform
