// The answer cache checked by inotify: with the kernel reporting every
// change of the directories a search went through, the answers of earlier
// searches stand until a change touches them, and a search costs no look at
// the disk at all.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "archive/detail/path_search.h"

namespace archive::detail {
namespace {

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

}  // namespace

// Moves on with every reported change and every archive opened or closed:
// a search that found no archive stands while it has not moved.
uint64_t changeCount = 0;

namespace {

constexpr std::size_t kMaxWatchedDirectories = 1024;
constexpr std::size_t kMaxAnswers = 8192;

}  // namespace

bool watching() {
    if (watcher.fd == -2) watcher.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return watcher.fd >= 0;
}

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace archive::detail
