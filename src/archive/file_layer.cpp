/*
 * Keeps a table of open-file records whose index is carried in each handle's low bits, plus a map
 * of directory listings handed out name by name. An open tries the archive that holds the file's
 * directory and the plain file, in the order the settings pick. The record remembers which one
 * succeeded, and every later per-handle call dispatches on that flag to the member or plain-file
 * functions. Open, close, start and end take layerLock; the find calls take searchLock around the
 * search map only.
 */
#include "archive/file_layer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "archive/archive_paths.h"
#include "archive/codepage.h"
#include "archive/plainfile.h"

namespace archive {
namespace {

// Guards the open-file table, the open-archive table with its reference
// counts and the path cache. The per-handle operations take no lock: each
// works on its own record.
std::mutex layerLock;
// Set by initArchiveLayer or lazily by the first open; endArchiveLayer clears it while open
// handles keep working.
bool started = false;
// A null entry is a free slot; a live entry's index is the handle with its tag bits removed.
std::array<std::unique_ptr<OpenFileRecord>, MaxOpenFiles> openFiles;
// Counts the non-null entries, so a full table is refused without scanning it.
uint32_t fileCount = 0;
std::function<void(const char*)> logSink;

OpenFileRecord* recordOf(uint32_t handle) {
    // The tag bits are dropped here, so handle 0xF0000005 reaches entry 5.
    const uint32_t index = handle & kFileHandleIndexMask;
    // An index past the table is a handle with an empty entry.
    if (index >= MaxOpenFiles) return nullptr;
    return openFiles[index].get();
}

void writeLog(const char* text) {
    if (logSink) logSink(text);
}

// The caller holds layerLock.
void startUnlocked() {
    releaseUnusedArchives();
    started = true;
}

void dropArchiveReference(int index) {
    ArchiveSlot* slot = archiveSlotAt(index);
    // The count never drops below zero, and an index with no slot behind it is ignored.
    if (slot && slot->refCount > 0) --slot->refCount;
}

// Opens the member of `path` in the archive that holds its directory; on
// failure no reference is left behind.
bool openInArchive(OpenFileRecord& record, const char16_t* path, int asyncFlag) {
    std::string inner;
    int index = -1;
    if (resolveArchivePath(path, &index, &inner) != 0) return false;
    ArchiveSlot* slot = archiveSlotAt(index);
    if (slot && openMember(record.member, slot->archive, inner, asyncFlag) == 0) {
        record.archiveIndex = index;
        record.inArchive = 1;
        return true;
    }
    // Reached when the resolve succeeded but the member did not open, so the slot's reference is
    // given back here.
    dropArchiveReference(index);
    return false;
}

bool openPlain(OpenFileRecord& record, const char16_t* path) {
    const int handle = archive::plainFileOpen(utf16ToUtf8(path).c_str());
    // Zero is the plain layer's failure value; its live handles are never 0.
    if (handle == 0) return false;
    record.inArchive = 0;
    record.plainHandle = handle;
    return true;
}

// ---- find slots: plain directories, names in order ----

struct Search {
    // Every match of the search, sorted once by name.
    std::vector<FoundFile> found;
    // Index of the entry findNext hands out next.
    std::size_t next = 0;
};
std::mutex searchLock;
std::map<int, Search> searches;
// Search ids stay positive: after overflow the counter restarts at 1, since -1 means failure.
int nextSearch = 1;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Example "a*c" against "abbc": after 'a', the star records "bbc"; 'c' fails on 'b' twice, each
// time retrying one name character later, until 'c' matches 'c' and the pattern ends.
bool globMatches(const char* pattern, const char* name) {
    // Iterative '*' matching with one backtrack point.
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' || (*pattern && lowerAscii(*pattern) == lowerAscii(*name))) {
            ++pattern;
            ++name;
        } else if (starP) {
            pattern = starP + 1;
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

void fill(FoundFile* result, const FoundFile& found) {
    if (result) *result = found;
}

}  // namespace

const FileOperationTable& archiveFileOperations() {
    // Aggregate initialization, so the order here must follow the field order of
    // FileOperationTable.
    static const FileOperationTable table{
        archiveOpen,          archiveClose,
        archiveTell,          archiveSeek,
        archiveRead,          archiveEof,
        archiveIdle,          archiveChangeDirectory,
        archiveGetCurrentDirectory, archiveGetCurrentDirectorySized,
        archiveFindFirst,     archiveFindNext,
        archiveFindClose,
    };
    return table;
}

int initArchiveLayer() {
    std::lock_guard<std::mutex> guard(layerLock);
    if (started) return -1;
    startUnlocked();
    return 0;
}

int endArchiveLayer() {
    std::lock_guard<std::mutex> guard(layerLock);
    if (!started) return -1;
    // Open handles stay as they are; only archives nobody reads are closed.
    releaseUnusedArchives();
    started = false;
    return 0;
}

uint32_t archiveOpen(const char16_t* path, int cacheFlag, int /*unusedFlag*/, int asyncFlag) {
    (void)cacheFlag;
    if (!path) return 0;
    const char* message = nullptr;
    uint32_t handle = 0;
    {
        std::lock_guard<std::mutex> guard(layerLock);
        // An open before initArchiveLayer starts the layer itself.
        if (!started) startUnlocked();
        if (fileCount >= MaxOpenFiles) {
            message = "同時に開けるファイルの数が限界を超えました\n";
        } else {
            uint32_t index = 0;
            while (index < MaxOpenFiles && openFiles[index]) ++index;
            auto record = std::unique_ptr<OpenFileRecord>(new (std::nothrow) OpenFileRecord);
            if (index >= MaxOpenFiles || !record) {
                message = "ファイルの情報を格納するメモリの確保に失敗しました\n";
            } else {
                bool opened;
                // The second way is tried only when the first fails.
                if (!archiveSettings().plainFileFirst) {
                    opened = openInArchive(*record, path, asyncFlag) || openPlain(*record, path);
                } else {
                    opened = openPlain(*record, path) || openInArchive(*record, path, asyncFlag);
                }
                if (opened) {
                    openFiles[index] = std::move(record);
                    ++fileCount;
                    // Index 5 becomes 0xF0000005; with the tag set a handle is never 0.
                    handle = index | kFileHandleTag;
                }
            }
        }
    }
    // The sink is called after layerLock is released.
    if (message) writeLog(message);
    return handle;
}

int archiveClose(uint32_t handle) {
    // Declared outside the locked block, so the record itself is destroyed after the lock is
    // released.
    std::unique_ptr<OpenFileRecord> record;
    {
        std::lock_guard<std::mutex> guard(layerLock);
        const uint32_t index = handle & kFileHandleIndexMask;
        if (index >= MaxOpenFiles || !openFiles[index]) return -1;
        record = std::move(openFiles[index]);
        if (record->inArchive) {
            dropArchiveReference(record->archiveIndex);
            closeMember(record->member);
        } else {
            archive::plainFileClose(record->plainHandle);
            record->plainHandle = 0;
        }
        --fileCount;
    }
    return 0;
}

int64_t archiveTell(uint32_t handle) {
    OpenFileRecord* r = recordOf(handle);
    if (!r) return -1;
    return r->inArchive ? tellMember(r->member) : archive::plainFileTell(r->plainHandle);
}

int archiveSeek(uint32_t handle, int64_t offset, int whence) {
    OpenFileRecord* r = recordOf(handle);
    if (!r) return -1;
    return r->inArchive ? seekMember(r->member, offset, whence) : archive::plainFileSeek(r->plainHandle, offset, whence);
}

uint32_t archiveRead(void* buffer, uint32_t size, uint32_t count, uint32_t handle) {
    OpenFileRecord* r = recordOf(handle);
    if (!r) return 0xFFFFFFFFu;
    // Returning early keeps the division below from dividing by zero.
    if (size == 0) return 0;
    if (!r->inArchive) {
        return static_cast<uint32_t>(archive::plainFileReadElements(buffer, size, count, r->plainHandle));
    }
    // The byte count is a 32-bit product; a member read takes every byte
    // left, so a cut-off last element moves the position but is not counted.
    const uint32_t bytes = size * count;
    // Example: size 4, count 3 with 10 bytes left reads 10 bytes and reports 2 elements.
    return readMember(r->member, buffer, bytes) / size;
}

int archiveEof(uint32_t handle) {
    OpenFileRecord* r = recordOf(handle);
    if (!r) return -1;
    return r->inArchive ? eofMember(r->member) : archive::plainFileEof(r->plainHandle);
}

int archiveIdle(uint32_t handle) {
    OpenFileRecord* r = recordOf(handle);
    if (!r) return -1;
    return r->inArchive ? pollMember(r->member) : archive::plainFileIdle(r->plainHandle);
}

int archiveChangeDirectory(const char16_t* path) {
    // The chdir result is not looked at; the call always reports 0.
    if (path) (void)::chdir(utf16ToUtf8(path).c_str());
    return 0;
}

int archiveGetCurrentDirectory(char16_t* buffer) {
    return archiveGetCurrentDirectorySized(buffer, kDirectoryBufferUnits * sizeof(char16_t));
}

int archiveGetCurrentDirectorySized(char16_t* buffer, std::size_t bufferBytes) {
    // The unit count is capped at kDirectoryBufferUnits: 100 bytes give 50 units, 4096 bytes give
    // 1024.
    const std::size_t units = std::min(bufferBytes / sizeof(char16_t), kDirectoryBufferUnits);
    if (!buffer || units == 0) return 0;
    std::u16string cwd;
    // One unit is kept for the terminator, so 50 units hold at most 49 characters.
    if (!makeFullPath(nullptr, cwd, false) || cwd.size() + 1 > units) {
        // A directory that does not fit is written as an empty text.
        buffer[0] = 0;
        return 0;
    }
    std::copy(cwd.begin(), cwd.end(), buffer);
    buffer[cwd.size()] = 0;
    return 0;
}

int archiveFindFirst(const char16_t* pattern, FoundFile* result) {
    if (!pattern) return -1;
    const std::string text = utf16ToUtf8(pattern);
    const std::size_t cut = text.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : text.substr(0, cut);
    const std::string glob = cut == std::string::npos ? text : text.substr(cut + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return -1;
    Search search;
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == ".." || !globMatches(glob.c_str(), name.c_str())) continue;
        FoundFile found;
        found.name = name;
        struct stat st{};
        // An entry whose stat fails is still listed, as a file of size 0.
        if (::stat((folder + "/" + name).c_str(), &st) == 0) {
            found.isDirectory = S_ISDIR(st.st_mode);
            found.size = found.isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
        }
        search.found.push_back(std::move(found));
    }
    ::closedir(dir);
    // With no match no id is used up and nothing is stored.
    if (search.found.empty()) return -1;
    // Plain byte order of the names, so upper case sorts before lower case.
    std::sort(search.found.begin(), search.found.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    fill(result, search.found[0]);
    search.next = 1;
    // The directory was read without the lock; it is taken only to number and store the search.
    std::lock_guard<std::mutex> guard(searchLock);
    const int id = nextSearch++;
    if (nextSearch <= 0) nextSearch = 1;
    searches[id] = std::move(search);
    return id;
}

int archiveFindNext(int id, FoundFile* result) {
    std::lock_guard<std::mutex> guard(searchLock);
    auto it = searches.find(id);
    // An exhausted search keeps returning -1 and stays in the map until findClose.
    if (it == searches.end() || it->second.next >= it->second.found.size()) return -1;
    fill(result, it->second.found[it->second.next++]);
    return 0;
}

int archiveFindClose(int id) {
    std::lock_guard<std::mutex> guard(searchLock);
    // An unknown id erases nothing and still reports 0.
    searches.erase(id);
    return 0;
}

void setArchiveLogSink(std::function<void(const char*)> sink) { logSink = std::move(sink); }

// Read without layerLock.
uint32_t openFileCount() { return fileCount; }

const OpenFileRecord* openFileRecord(uint32_t handle) { return recordOf(handle); }

}  // namespace archive
