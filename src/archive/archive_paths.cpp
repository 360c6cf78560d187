#include "archive/archive_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <unordered_map>
#include <utility>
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

enum class Kind { Unknown, File, Directory };

Kind kindOnDisk(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return Kind::Unknown;
    return S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Directory : Kind::Unknown;
}

// Names of a disk directory by their lower-case form, with what each is,
// kept while the directory stays unchanged. Every open of a file outside
// any archive looks for archive names in each directory above it; with the
// listing kept, a level costs one look at the directory instead of a failed
// open, a listing and a look at the next directory.
struct NameOnDisk {
    std::string name;
    Kind kind = Kind::Unknown;  // Unknown: ask the disk (a link, or a type the listing did not say)
};
// What a directory was when it was listed.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool operator==(const Stamp& a, const Stamp& b) {
    return a.device == b.device && a.inode == b.inode && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}
Stamp stampOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim}; }

// A handle on a directory itself, so that it is looked at without walking
// its path again.
struct DirectoryHandle {
    int fd = -1;
    DirectoryHandle() = default;
    explicit DirectoryHandle(int f) : fd(f) {}
    DirectoryHandle(DirectoryHandle&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept {
        if (this != &other) {
            if (fd >= 0) ::close(fd);
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~DirectoryHandle() {
        if (fd >= 0) ::close(fd);
    }
};

struct DirectoryNames {
    Stamp stamp;
    // The parent as it was when this directory was listed: while the parent
    // is unchanged, no entry of it was renamed or replaced, so the handle
    // still stands for this path.
    Stamp parent;
    bool hasParent = false;
    DirectoryHandle handle;
    std::unordered_map<std::string, std::vector<NameOnDisk>> byLowerName;
};
std::unordered_map<std::string, DirectoryNames> directoryNames;
// Within one search a directory is looked at once: the archive's name and
// the next directory's name are both looked up in the listing checked then.
uint64_t searchNumber = 0;
struct CheckedListing {
    uint64_t search = 0;
    std::string directory;
    const DirectoryNames* names = nullptr;
};
CheckedListing checkedListing;
// The part of a listing that a search needs, for a directory that changed so
// lately that its listing cannot be kept.
DirectoryNames passingListing;

std::string lowerCopy(const std::string& name) {
    std::string out(name);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

double secondsSince(const timespec& then, const timespec& now) {
    return static_cast<double>(now.tv_sec - then.tv_sec) + (now.tv_nsec - then.tv_nsec) * 1e-9;
}

// True when a listing of the directory can be kept: its last change lies far
// enough back that a later change is bound to give it another time. File
// systems that keep times to the nanosecond stamp them from a clock that
// moves every few milliseconds; others (times on whole seconds) may keep
// the same time for two seconds.
bool settled(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool fine = st.st_mtim.tv_nsec != 0 && st.st_ctim.tv_nsec != 0;
    const double needed = fine ? 0.1 : 2.0;
    const double sinceModified = secondsSince(st.st_mtim, now);
    const double sinceChanged = secondsSince(st.st_ctim, now);
    return sinceModified > needed && sinceChanged > needed;
}

Kind kindOf(const dirent* d) {
    switch (d->d_type) {
        case DT_REG:
            return Kind::File;
        case DT_DIR:
            return Kind::Directory;
        default:
            return Kind::Unknown;
    }
}

bool startsWithLower(const char* name, const std::string& lowerPrefix) {
    for (char c : lowerPrefix) {
        if (*name == 0 || lowerAscii(*name) != c) return false;
        ++name;
    }
    return true;
}

// The names of `directory` that equal `name` without regard to ASCII case,
// in name order; none when the directory cannot be listed. A listing that
// cannot be kept holds only the names that begin like `component` (the
// search asks for the component and for its archive).
std::optional<std::vector<NameOnDisk>> namesLike(const std::string& directory, const std::string& name,
                                                 const std::string& component) {
    const std::string lower = lowerCopy(name);
    auto lookUp = [&lower](const DirectoryNames& names) {
        const auto hit = names.byLowerName.find(lower);
        return hit == names.byLowerName.end() ? std::vector<NameOnDisk>{} : hit->second;
    };
    if (checkedListing.names && checkedListing.search == searchNumber && checkedListing.directory == directory)
        return lookUp(*checkedListing.names);
    // The parent checked just before in this search, if it is this one's.
    const Stamp* parent = nullptr;
    if (checkedListing.names && checkedListing.search == searchNumber) {
        const std::size_t cut = directory.find_last_of('/');
        const std::string parentPath = cut == 0 ? "/" : directory.substr(0, cut);
        if (cut != std::string::npos && parentPath == checkedListing.directory && parentPath != directory)
            parent = &checkedListing.names->stamp;
    }
    auto known = directoryNames.find(directory);
    struct stat st{};
    const bool byHandle = known != directoryNames.end() && known->second.handle.fd >= 0 && parent &&
                          known->second.hasParent && known->second.parent == *parent;
    if (byHandle ? ::fstat(known->second.handle.fd, &st) != 0 : ::stat(directory.c_str(), &st) != 0)
        return std::nullopt;
    const bool keep = settled(st);
    if (known != directoryNames.end() && keep && known->second.stamp == stampOf(st)) {
        if (parent) {
            known->second.parent = *parent;
            known->second.hasParent = true;
        }
        checkedListing = {searchNumber, directory, &known->second};
        return lookUp(known->second);
    }
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return std::nullopt;
    DirectoryNames names;
    names.stamp = stampOf(st);
    if (parent) {
        names.parent = *parent;
        names.hasParent = true;
    }
    const std::string lowerComponent = lowerCopy(component);
    while (const dirent* d = ::readdir(dir)) {
        if (keep || startsWithLower(d->d_name, lowerComponent))
            names.byLowerName[lowerCopy(d->d_name)].push_back({d->d_name, kindOf(d)});
    }
    ::closedir(dir);
    for (auto& [key, list] : names.byLowerName) {
        std::sort(list.begin(), list.end(), [](const NameOnDisk& a, const NameOnDisk& b) { return a.name < b.name; });
    }
    const auto hit = names.byLowerName.find(lower);
    std::vector<NameOnDisk> result = hit == names.byLowerName.end() ? std::vector<NameOnDisk>{} : hit->second;
    if (keep) {
        if (directoryNames.size() >= 256) {
            directoryNames.clear();
            checkedListing = {};
        }
        // The handle must be of the directory just looked at; one that turns
        // out to be another is not kept.
        DirectoryHandle handle(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat again{};
        if (handle.fd >= 0 && (::fstat(handle.fd, &again) != 0 || !(stampOf(again) == names.stamp)))
            handle = DirectoryHandle();
        names.handle = std::move(handle);
        DirectoryNames& kept = directoryNames[directory];
        kept = std::move(names);
        checkedListing = {searchNumber, directory, &kept};
    } else {
        passingListing = std::move(names);
        checkedListing = {searchNumber, directory, &passingListing};
    }
    return result;
}

// The entry of the disk directory `directory` named `name` without regard to
// ASCII case that is of the kind wanted (a regular file, or a directory): the
// spelling given wins, else the first in name order, so the choice is the
// same on every run. Empty when there is none.
std::string findInDirectory(const std::string& directory, const std::string& name, const std::string& component,
                            Kind wanted, bool* onlyFromThisDirectory = nullptr) {
    const std::string exact = joinDisk(directory, name);
    const std::optional<std::vector<NameOnDisk>> listed = namesLike(directory, name, component);
    if (onlyFromThisDirectory) *onlyFromThisDirectory = listed.has_value();
    // A directory that may be searched but not listed still gives the
    // spelling asked for.
    if (!listed) return kindOnDisk(exact) == wanted ? exact : std::string{};
    const std::vector<NameOnDisk>& candidates = *listed;
    auto passes = [&](const NameOnDisk& candidate, const std::string& full) {
        // The listing says what most entries are; links are followed on disk
        // (and what they lead to may change without this directory knowing).
        if (candidate.kind == Kind::Unknown && onlyFromThisDirectory) *onlyFromThisDirectory = false;
        const Kind kind = candidate.kind != Kind::Unknown ? candidate.kind : kindOnDisk(full);
        return kind == wanted;
    };
    for (const NameOnDisk& candidate : candidates) {
        if (candidate.name != name) continue;
        const std::string full = joinDisk(directory, candidate.name);
        if (passes(candidate, full)) return full;
    }
    for (const NameOnDisk& candidate : candidates) {
        if (candidate.name == name) continue;
        const std::string full = joinDisk(directory, candidate.name);
        if (passes(candidate, full)) return full;
    }
    return {};
}

// ---- Answers kept while the system says the directories are unchanged ----
// With the kernel reporting every change of the directories a search went
// through, the answers of earlier searches stand until a change touches
// them: a search then costs no look at the disk at all. An answer is kept
// only after its directory is watched, so no change can slip in between.
// Without the reports (no inotify, or too many watches) every search looks
// at the disk as above.
struct Watcher {
    int fd = -2;  // -2: not tried yet; -1: not available
    std::unordered_map<int, std::string> directoryOf;  // watch -> directory
    std::unordered_map<std::string, int> watchOf;      // directory -> watch
    // directory + '\n' + name + kind -> the path found, or empty
    std::unordered_map<std::string, std::string> answers;
};
Watcher watcher;
// Moves on with every reported change and every archive opened or closed:
// a search that found no archive stands while it has not moved.
uint64_t changeCount = 0;
// Folders (as on disk, with the settings that shaped the search) whose last
// search found no archive, with the change count it was made at.
std::unordered_map<std::u16string, uint64_t> fruitlessSearches;
constexpr std::size_t kMaxFruitlessSearches = 256;

constexpr std::size_t kMaxWatchedDirectories = 1024;
constexpr std::size_t kMaxAnswers = 8192;

bool watching() {
    if (watcher.fd == -2) watcher.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return watcher.fd >= 0;
}

std::string answerKey(const std::string& directory, const std::string& name, Kind kind) {
    std::string key = directory;
    key += '\n';
    key += name;
    key += static_cast<char>('0' + static_cast<int>(kind));
    return key;
}

// Forgets the answers about `directory` itself (or only about `name` in
// it) and about everything below the entry or the directory.
void forgetUnder(const std::string& directory, const char* name) {
    const std::string below = name ? joinDisk(directory, name) : directory;
    const std::string belowSlash = below == "/" ? below : below + "/";
    const std::string lowerName = name ? lowerCopy(name) : std::string{};
    for (auto it = watcher.answers.begin(); it != watcher.answers.end();) {
        const std::size_t cut = it->first.find('\n');
        const std::string_view answerDirectory(it->first.data(), cut);
        const std::string_view answerName(it->first.data() + cut + 1, it->first.size() - cut - 2);
        const bool here = answerDirectory == directory && (!name || lowerCopy(std::string(answerName)) == lowerName);
        const bool deeper = answerDirectory == below || answerDirectory.substr(0, belowSlash.size()) == belowSlash;
        it = here || deeper ? watcher.answers.erase(it) : std::next(it);
    }
}

void forgetAll() {
    ++changeCount;
    for (const auto& [wd, directory] : watcher.directoryOf) ::inotify_rm_watch(watcher.fd, wd);
    watcher.directoryOf.clear();
    watcher.watchOf.clear();
    watcher.answers.clear();
}

// Takes in the changes reported since the last search.
void takeReportedChanges() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(watcher.fd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            ++changeCount;
            if (event->mask & IN_Q_OVERFLOW) {
                forgetAll();
                continue;
            }
            const auto found = watcher.directoryOf.find(event->wd);
            if (found == watcher.directoryOf.end()) continue;
            const std::string directory = found->second;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                forgetUnder(directory, nullptr);
                if (!(event->mask & IN_IGNORED)) ::inotify_rm_watch(watcher.fd, event->wd);
                watcher.watchOf.erase(directory);
                watcher.directoryOf.erase(found);
                continue;
            }
            forgetUnder(directory, event->len > 0 ? event->name : nullptr);
        }
    }
}

bool watchDirectory(const std::string& directory) {
    if (watcher.watchOf.count(directory)) return true;
    if (watcher.watchOf.size() >= kMaxWatchedDirectories) forgetAll();
    const int wd = ::inotify_add_watch(watcher.fd, directory.c_str(),
                                       IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                           IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                                           IN_ONLYDIR);
    if (wd < 0) return false;
    // A watch already held under another path (a link to the same
    // directory) would stand for two paths; such a directory is not kept.
    if (watcher.directoryOf.count(wd)) return false;
    watcher.directoryOf[wd] = directory;
    watcher.watchOf[directory] = wd;
    return true;
}

// findInDirectory, answered from the answers kept where it can be. `kept`
// turns false when the answer could not be kept.
std::string findWatched(const std::string& directory, const std::string& name, const std::string& component,
                        Kind wanted, bool* kept) {
    if (!watching()) {
        *kept = false;
        return findInDirectory(directory, name, component, wanted);
    }
    const std::string key = answerKey(directory, name, wanted);
    const auto known = watcher.answers.find(key);
    if (known != watcher.answers.end()) return known->second;
    const bool watched = watchDirectory(directory);
    bool keep = false;
    std::string found = findInDirectory(directory, name, component, wanted, &keep);
    if (watched && keep) {
        if (watcher.answers.size() >= kMaxAnswers) watcher.answers.clear();
        watcher.answers.emplace(key, found);
    } else {
        *kept = false;
    }
    return found;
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

    const std::u16string extension = !settings.archiveExtension.empty() ? settings.archiveExtension
                                     : settings.keepPathCase           ? u"dxa"
                                                                       : u"DXA";
    ++searchNumber;
    if (watching()) takeReportedChanges();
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
        const std::string directoryOnDisk = findWatched(directory, component, component, Kind::Directory, &allKept);
        if (directoryOnDisk.empty()) return fruitless();
        directory = directoryOnDisk;
    }
    return fruitless();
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
    ++changeCount;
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
            ++changeCount;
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
