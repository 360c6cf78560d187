// The archive-aware file layer: the operations behind the kit's table of
// file operations. Each open first asks whether some directory on the file's
// absolute path is packed in an archive that holds the file, and only then
// opens the plain file. Handles are the index of the open-file entry with the
// top four bits set, so a handle is never 0 and 0 means failure.
//
// Paths reach the layer as wide text (UTF-16); the kit converts the game's
// UTF-8 paths before calling the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "archive/archive_reader.h"

namespace archive {

constexpr uint32_t MaxOpenFiles = 32768;
constexpr uint32_t kFileHandleTag = 0xF0000000u;
constexpr uint32_t kFileHandleIndexMask = 0x0FFFFFFFu;
// The directory slots work with buffers of this many UTF-16 units.
constexpr std::size_t kDirectoryBufferUnits = 1024;

struct OpenFileRecord {
    int32_t inArchive = 0;
    int plainHandle = 0;
    int32_t archiveIndex = -1;
    ArchiveMember member;
};

// One name found by the find slots.
struct FoundFile {
    std::string name;  // the bare name as the directory holds it
    bool isDirectory = false;
    uint64_t size = 0;
};

struct FileOperationTable {
    // path; cache flag; a flag the layer does not read; async flag.
    uint32_t (*open)(const char16_t* path, int cache, int unused, int async);
    int (*close)(uint32_t handle);
    int64_t (*tell)(uint32_t handle);
    int (*seek)(uint32_t handle, int64_t offset, int whence);
    // whole elements read; all ones for a bad handle.
    uint32_t (*read)(void* buffer, uint32_t size, uint32_t count, uint32_t handle);
    int (*eof)(uint32_t handle);
    int (*idle)(uint32_t handle);
    int (*changeDirectory)(const char16_t* path);
    int (*getCurrentDirectory)(char16_t* buffer);  // up to kDirectoryBufferUnits
    int (*getCurrentDirectorySized)(char16_t* buffer, std::size_t bufferBytes);
    // pattern "folder/glob" ('*' and '?', ASCII case ignored); names in name
    // order, "." and ".." left out. A search handle, -1 on failure.
    int (*findFirst)(const char16_t* pattern, FoundFile* result);
    int (*findNext)(int search, FoundFile* result);  // 0, -1 at the end
    int (*findClose)(int search);
};

// The layer's operations: the default contents of the kit's table.
const FileOperationTable& archiveFileOperations();

// 0, or -1 when already started / not started.
int initArchiveLayer();
int endArchiveLayer();

uint32_t archiveOpen(const char16_t* path, int cacheFlag, int unusedFlag, int asyncFlag);
int archiveClose(uint32_t handle);
int64_t archiveTell(uint32_t handle);
int archiveSeek(uint32_t handle, int64_t offset, int whence);
uint32_t archiveRead(void* buffer, uint32_t size, uint32_t count, uint32_t handle);
int archiveEof(uint32_t handle);
int archiveIdle(uint32_t handle);
int archiveChangeDirectory(const char16_t* path);
int archiveGetCurrentDirectory(char16_t* buffer);
int archiveGetCurrentDirectorySized(char16_t* buffer, std::size_t bufferBytes);
int archiveFindFirst(const char16_t* pattern, FoundFile* result);
int archiveFindNext(int search, FoundFile* result);
int archiveFindClose(int search);

// The layer's two log texts go here (nowhere by default: the game keeps no
// log).
void setArchiveLogSink(std::function<void(const char* text)> sink);
// For tests: the number of open handles, and the record behind a handle.
uint32_t openFileCount();
const OpenFileRecord* openFileRecord(uint32_t handle);

}  // namespace archive
