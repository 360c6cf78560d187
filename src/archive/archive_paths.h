// Path resolution and the open-archive table: turns a path into an absolute
// one, finds the first archive along it (an archive file beside a directory,
// named after it with the extension DXA), and keeps archives open and shared
// by reference count so that a run of opens in one archive reads its header
// block once. A one-entry cache spares the search for files under the
// directory of the last archive found.
//
// How this maps onto Linux, decided once here:
// - The root "/" stands for the drive. It has no name of its own, so the
//   search starts with the first real directory ("/work.DXA" for
//   /work/...), never "/.DXA". A leading pair of separators is the root too.
// - A path has no drive letter: "d:foo" is a relative component.
// - Both "\" and "/" separate components.
// - Archive names are matched without regard to ASCII case, so data packed
//   on a case-blind file system still reads: dat/x.png finds "DAT.DXA",
//   "dat.dxa" or "dat.DXA" beside the dat folder. The lookups of the table
//   compare the upper-cased absolute path, and the inner path is upper-cased;
//   plain files keep the path's own case (the absolute path on disk keeps
//   the current directory's case).
// - Only a regular file is ever opened as an archive.
//
// Everything here runs under the file layer's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive_reader.h"

namespace archive {

constexpr int MaxOpenArchives = 4096;
// An absolute path is held to 1535 UTF-16 units (3072 bytes with the end
// mark); a longer one is refused (the plain file is still tried).
constexpr std::size_t kMaxPathUnits = 1535;

struct ArchiveSlot {
    int32_t refCount = 0;
    OpenArchive archive;
    std::u16string path;  // the name lookups compare (upper-cased absolute path)
};

struct ArchivePathCache {
    std::u16string path;  // archive name found last by the search
    std::string diskPath;  // where that archive file lies on disk
    int32_t prefixLength = 0;  // units of the directory prefix; 0 = empty
    int32_t slotIndex = -1;    // a hint, compared before use
};

// Settings of the archive search, all unset by this game, so their defaults
// hold. They are kept together so that the key in particular has one home.
struct ArchiveSettings {
    std::u16string archiveExtension;  // empty: "DXA" ("dxa" with keepPathCase)
    bool keepPathCase = false;
    std::optional<std::string> archiveKeyString;  // none: the built-in key
    bool plainFileFirst = false;                   // read by the file layer
};
ArchiveSettings& archiveSettings();

// The absolute path of `path` against the current directory: "/" and the
// components joined by "/", with "." and ".." worked out (kept literally when
// last). `upper` turns a-z into A-Z everywhere. false when the current
// directory cannot be read or the result is longer than kMaxPathUnits.
bool makeFullPath(const char16_t* path, std::u16string& out, bool upper);

// 0 when an archive holds the path's directory: the index is written, one
// reference taken, and `inner` (when given) holds the rest of the path in the
// archive's code page. -1 when none does.
int resolveArchivePath(const char16_t* path, int* index, std::string* inner);
// The archive named `archivePath` with one more reference, opened from
// `diskPath` when it is not open yet; -1 when it cannot be had.
int acquireArchive(const std::u16string& archivePath, const std::string& diskPath, int hint);
// Closes every archive without references; returns the entries looked at.
int releaseUnusedArchives();

// The table, for the file layer and for tests.
ArchiveSlot* archiveSlotAt(int index);
int openArchiveCount();
const ArchivePathCache& archivePathCache();
// Called with every archive name the search tries (tests watch the order).
void setArchiveProbeObserver(std::function<void(const std::u16string& archiveName)> observer);

}  // namespace archive
