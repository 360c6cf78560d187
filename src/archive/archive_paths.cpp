#include "archive/archive_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <cerrno>
#include <cstring>
#include <vector>

#include "archive/codepage.h"

namespace archive {
namespace {

std::array<std::unique_ptr<ArchiveSlot>, MaxOpenArchives> slots;
int slotCount = 0;
ArchivePathCache cache;
std::function<void(const std::u16string&)> probeObserver;

bool isSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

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

std::string joinDisk(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

bool isRegularFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool isDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Names of a disk directory by their lower-case form, kept while the
// directory stays unchanged. Every open of a file outside any archive looks
// for archive names in each directory above it, so reading them again each
// time would cost a directory listing per level and file.
struct DirectoryNames {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    std::map<std::string, std::vector<std::string>> byLowerName;
};
std::map<std::string, DirectoryNames> directoryNames;

std::string lowerCopy(const char* name) {
    std::string out(name);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The names of `directory` that equal `name` without regard to ASCII case.
std::vector<std::string> namesLike(const std::string& directory, const std::string& name) {
    struct stat st{};
    if (::stat(directory.c_str(), &st) != 0) return {};
    // A listing is kept only when the directory last changed a while ago: a
    // change within the same clock tick could leave the time as it was.
    constexpr time_t kSettledSeconds = 2;
    const bool settled = st.st_mtim.tv_sec + kSettledSeconds < ::time(nullptr) &&
                         st.st_ctim.tv_sec + kSettledSeconds < ::time(nullptr);
    auto known = directoryNames.find(directory);
    if (known != directoryNames.end() && settled && known->second.device == st.st_dev &&
        known->second.inode == st.st_ino && sameTime(known->second.modified, st.st_mtim) &&
        sameTime(known->second.changed, st.st_ctim)) {
        const auto hit = known->second.byLowerName.find(lowerCopy(name.c_str()));
        return hit == known->second.byLowerName.end() ? std::vector<std::string>{} : hit->second;
    }
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return {};
    DirectoryNames names;
    names.device = st.st_dev;
    names.inode = st.st_ino;
    names.modified = st.st_mtim;
    names.changed = st.st_ctim;
    while (const dirent* d = ::readdir(dir)) names.byLowerName[lowerCopy(d->d_name)].push_back(d->d_name);
    ::closedir(dir);
    const auto hit = names.byLowerName.find(lowerCopy(name.c_str()));
    std::vector<std::string> result = hit == names.byLowerName.end() ? std::vector<std::string>{} : hit->second;
    if (settled) {
        if (directoryNames.size() >= 256) directoryNames.clear();
        directoryNames[directory] = std::move(names);
    }
    return result;
}

// The entry of the disk directory `directory` named `name` without regard to
// ASCII case that passes `wanted` (a regular file, or a directory): the
// spelling given wins, else the first in name order, so the choice is the
// same on every run. Empty when there is none.
std::string findInDirectory(const std::string& directory, const std::string& name,
                            bool (*wanted)(const std::string&)) {
    const std::string exact = joinDisk(directory, name);
    if (wanted(exact)) return exact;
    std::vector<std::string> candidates = namesLike(directory, name);
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& candidate : candidates) {
        const std::string full = joinDisk(directory, candidate);
        if (wanted(full)) return full;
    }
    return {};
}

// Gives the inner path in the archive's code page; false when it has no
// form there (the reference is then given back by the caller).
bool innerPathFor(int index, const std::u16string& inner, std::string* out) {
    if (!out) return true;
    return utf16ToCodePage(slots[index]->archive.codePage, inner, *out);
}

void dropReference(int index) {
    if (index >= 0 && index < MaxOpenArchives && slots[index] && slots[index]->refCount > 0) --slots[index]->refCount;
}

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
        if (!innerPathFor(found, upper.substr(cache.prefixLength + 1), inner)) {
            dropReference(found);
            return -1;
        }
        *index = found;
        return 0;
    }

    const std::vector<std::u16string> searchParts = split(search);
    const std::vector<std::u16string> diskParts = split(onDisk);
    const std::u16string extension = !settings.archiveExtension.empty() ? settings.archiveExtension
                                     : settings.keepPathCase           ? u"dxa"
                                                                       : u"DXA";
    std::string directory = "/";
    std::u16string prefix;
    // The last component, the file's own name, is never tried as an archive.
    for (std::size_t i = 0; i + 1 < searchParts.size(); ++i) {
        prefix += u'/';
        prefix += searchParts[i];
        const std::u16string archiveName = prefix + u"." + extension;
        if (probeObserver) probeObserver(archiveName);

        const std::string component = utf16ToUtf8(diskParts[i]);
        const std::string archiveOnDisk = findInDirectory(directory, component + "." + utf16ToUtf8(extension), isRegularFile);
        const int found = acquireArchive(archiveName, archiveOnDisk, -1);
        if (found >= 0) {
            cache.path = archiveName;
            cache.diskPath = archiveOnDisk.empty() ? slots[found]->archive.path : archiveOnDisk;
            cache.prefixLength = static_cast<int32_t>(prefix.size());
            cache.slotIndex = found;
            if (!innerPathFor(found, upper.substr(prefix.size() + 1), inner)) {
                dropReference(found);
                return -1;
            }
            *index = found;
            return 0;
        }
        // No such directory on disk: nothing deeper can hold an archive.
        const std::string directoryOnDisk = findInDirectory(directory, component, isDirectory);
        if (directoryOnDisk.empty()) return -1;
        directory = directoryOnDisk;
    }
    return -1;
}

int acquireArchive(const std::u16string& archivePath, const std::string& diskPath, int hint) {
    if (hint >= 0 && hint < MaxOpenArchives && slots[hint] && slots[hint]->path == archivePath) {
        ++slots[hint]->refCount;
        return hint;
    }
    int seen = 0;
    int emptyEntry = -1;
    for (int i = 0; i < MaxOpenArchives && seen < slotCount; ++i) {
        if (!slots[i]) {
            emptyEntry = i;
            continue;
        }
        ++seen;
        if (slots[i]->path == archivePath) {
            ++slots[i]->refCount;
            return i;
        }
    }
    if (diskPath.empty()) return -1;
    if (slotCount == MaxOpenArchives) {
        releaseUnusedArchives();
        if (slotCount == MaxOpenArchives) return -1;
    }
    if (emptyEntry < 0 || slots[emptyEntry]) {
        emptyEntry = -1;
        for (int i = 0; i < MaxOpenArchives; ++i) {
            if (!slots[i]) {
                emptyEntry = i;
                break;
            }
        }
        if (emptyEntry < 0) return -1;
    }
    OpenArchive opened;
    const std::optional<std::string>& key = archiveSettings().archiveKeyString;
    if (openArchiveStream(opened, diskPath.c_str(), key ? key->c_str() : nullptr) != 0) return -1;
    auto slot = std::unique_ptr<ArchiveSlot>(new (std::nothrow) ArchiveSlot);
    if (!slot) {
        closeArchive(opened);
        return -1;
    }
    slot->archive = std::move(opened);
    slot->refCount = 1;
    slot->path = archivePath;
    slots[emptyEntry] = std::move(slot);
    ++slotCount;
    return emptyEntry;
}

int releaseUnusedArchives() {
    const int total = slotCount;
    int seen = 0;
    for (int i = 0; i < MaxOpenArchives && seen < total; ++i) {
        if (!slots[i]) continue;
        ++seen;
        if (slots[i]->refCount <= 0) {
            closeArchive(slots[i]->archive);
            slots[i].reset();
            --slotCount;
        }
    }
    return seen;
}

ArchiveSlot* archiveSlotAt(int index) {
    return index >= 0 && index < MaxOpenArchives ? slots[index].get() : nullptr;
}
int openArchiveCount() { return slotCount; }
const ArchivePathCache& archivePathCache() { return cache; }
void setArchiveProbeObserver(std::function<void(const std::u16string&)> observer) { probeObserver = std::move(observer); }

}  // namespace archive
