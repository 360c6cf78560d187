// The case-insensitive listing cache: the names of each disk directory the
// archive search goes through, by their lower-case form, kept while the
// directory stays unchanged. Archive and folder names are matched without
// regard to ASCII case, and a search walks every directory above the file it
// opens, so a kept listing spares a listing per level on every open.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/detail/path_search.h"

namespace archive::detail {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string joinDisk(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}

namespace {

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

}  // namespace

// Within one search a directory is looked at once: the archive's name and
// the next directory's name are both looked up in the listing checked then.
uint64_t searchNumber = 0;

namespace {

struct CheckedListing {
    uint64_t search = 0;
    std::string directory;
    const DirectoryNames* names = nullptr;
};
CheckedListing checkedListing;
// The part of a listing that a search needs, for a directory that changed so
// lately that its listing cannot be kept.
DirectoryNames passingListing;

}  // namespace

std::string lowerCopy(const std::string& name) {
    std::string out(name);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

namespace {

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

}  // namespace

// The entry of the disk directory `directory` named `name` without regard to
// ASCII case that is of the kind wanted (a regular file, or a directory): the
// spelling given wins, else the first in name order, so the choice is the
// same on every run. Empty when there is none.
std::string findInDirectory(const std::string& directory, const std::string& name, const std::string& component,
                            Kind wanted, bool* onlyFromThisDirectory) {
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

}  // namespace archive::detail
