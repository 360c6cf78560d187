// Path making and the search for the archive that holds a path: the path
// is made absolute, then each directory along it is asked for an archive
// named after the next component. The listing cache, the answer cache and
// the open-archive table that the search stands on have files of their own
// (directory_listing.cpp, directory_watch.cpp, archive_table.cpp).
#include "archive/archive_paths.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/codepage.h"
#include "archive/detail/path_search.h"

namespace archive {
namespace {

using detail::changeCount;
using detail::findWatched;
using detail::Kind;
using detail::searchNumber;

ArchivePathCache cache;
std::function<void(const std::u16string&)> probeObserver;

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

std::u16string upperCopy(std::u16string text) {
    for (char16_t& c : text) c = upperAscii(c);
    return text;
}

bool currentDirectory(std::u16string& out) {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
        buffer.resize(buffer.size() * 2);
    }
    out = utf8ToUtf16(buffer.data());
    return true;
}

std::vector<std::u16string> split(const std::u16string& absolute) {
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : absolute) {
        if (c == u'/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// Folders (as on disk, with the settings that shaped the search) whose last
// search found no archive, with the change count it was made at.
std::unordered_map<std::u16string, uint64_t> fruitlessSearches;
constexpr std::size_t kMaxFruitlessSearches = 256;

}  // namespace

ArchiveSettings& archiveSettings() {
    static ArchiveSettings settings;
    return settings;
}

bool makeFullPath(const char16_t* path, std::u16string& out, bool upper) {
    std::u16string cwd;
    if (!currentDirectory(cwd)) return false;
    if (upper) cwd = upperCopy(cwd);
    if (!path) {
        if (cwd.size() > kMaxPathUnits) return false;
        out = cwd;
        return true;
    }
    std::vector<std::u16string> parts;
    const std::u16string_view text(path);
    std::size_t at = 0;
    if (!text.empty() && isSeparator(text[0])) {
        // One or two leading separators: the root.
        at = 1;
        if (text.size() > 1 && text[1] == text[0]) at = 2;
    } else {
        parts = split(cwd);
    }
    std::u16string part;
    auto endPart = [&] {
        if (part.empty()) return;
        if (part == u".") {
        } else if (part == u"..") {
            if (!parts.empty()) parts.pop_back();  // ".." at the root stays there
        } else {
            parts.push_back(part);
        }
        part.clear();
    };
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (isSeparator(c)) {
            endPart();
        } else {
            part += upper ? upperAscii(c) : c;
        }
    }
    // The last component goes in as it is, "." and ".." included.
    if (!part.empty()) parts.push_back(part);

    out.clear();
    for (const std::u16string& p : parts) {
        out += u'/';
        out += p;
    }
    if (out.empty()) out.push_back(u'/');
    return out.size() <= kMaxPathUnits;
}

int resolveArchivePath(const char16_t* path, int* index, std::string* inner) {
    if (!path) return -1;
    const ArchiveSettings& settings = archiveSettings();
    std::u16string onDisk;
    if (!makeFullPath(path, onDisk, false)) return -1;
    const std::u16string upper = upperCopy(onDisk);
    const std::u16string& search = settings.keepPathCase ? onDisk : upper;

    // Cache: a file under the directory of the last archive found.
    if (cache.prefixLength != 0 && search.size() > static_cast<std::size_t>(cache.prefixLength) &&
        search.compare(0, cache.prefixLength, cache.path, 0, cache.prefixLength) == 0 &&
        isSeparator(search[cache.prefixLength])) {
        const int found = acquireArchive(cache.path, cache.diskPath, cache.slotIndex);
        if (found < 0) return -1;
        if (!detail::innerPathFor(found, upper.substr(cache.prefixLength + 1), inner)) {
            detail::dropReference(found);
            return -1;
        }
        *index = found;
        return 0;
    }

    const std::u16string extension = !settings.archiveExtension.empty() ? settings.archiveExtension
                                     : settings.keepPathCase           ? u"dxa"
                                                                       : u"DXA";
    ++searchNumber;
    if (detail::watching()) detail::takeReportedChanges();
    // The folder's last search found no archive and nothing has changed
    // since, on disk or among the open archives: it would find none again.
    // (Not while someone watches the names tried.)
    std::u16string folder = onDisk.substr(0, onDisk.find_last_of(u'/') + 1);
    folder += settings.keepPathCase ? u'1' : u'0';
    folder += extension;
    if (!probeObserver) {
        const auto known = fruitlessSearches.find(folder);
        if (known != fruitlessSearches.end() && known->second == changeCount) return -1;
    }
    bool allKept = true;
    auto fruitless = [&] {
        if (allKept) {
            if (fruitlessSearches.size() >= kMaxFruitlessSearches) fruitlessSearches.clear();
            fruitlessSearches[std::move(folder)] = changeCount;
        }
        return -1;
    };

    const std::vector<std::u16string> searchParts = split(search);
    const std::vector<std::u16string> diskParts = split(onDisk);
    std::string directory = "/";
    std::u16string prefix;
    // The last component, the file's own name, is never tried as an archive.
    for (std::size_t i = 0; i + 1 < searchParts.size(); ++i) {
        prefix += u'/';
        prefix += searchParts[i];
        const std::u16string archiveName = prefix + u"." + extension;
        if (probeObserver) probeObserver(archiveName);

        const std::string component = utf16ToUtf8(diskParts[i]);
        const std::string archiveOnDisk =
            findWatched(directory, component + "." + utf16ToUtf8(extension), component, Kind::File, &allKept);
        const int found = acquireArchive(archiveName, archiveOnDisk, -1);
        if (found >= 0) {
            cache.path = archiveName;
            cache.diskPath = archiveOnDisk.empty() ? archiveSlotAt(found)->archive.path : archiveOnDisk;
            cache.prefixLength = static_cast<int32_t>(prefix.size());
            cache.slotIndex = found;
            if (!detail::innerPathFor(found, upper.substr(prefix.size() + 1), inner)) {
                detail::dropReference(found);
                return -1;
            }
            *index = found;
            return 0;
        }
        // No such directory on disk: nothing deeper can hold an archive.
        const std::string directoryOnDisk = findWatched(directory, component, component, Kind::Directory, &allKept);
        if (directoryOnDisk.empty()) return fruitless();
        directory = directoryOnDisk;
    }
    return fruitless();
}

const ArchivePathCache& archivePathCache() { return cache; }
void setArchiveProbeObserver(std::function<void(const std::u16string&)> observer) { probeObserver = std::move(observer); }

}  // namespace archive
