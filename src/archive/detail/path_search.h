// The pieces of the archive search that its files share: the listing cache
// of disk directories, the answers kept while the kernel reports no change,
// and the reference counts of the open-archive table. Only src/archive
// includes this.
#pragma once

#include <cstdint>
#include <string>

namespace archive::detail {

// Listings of disk directories, looked up without regard to ASCII case
// (directory_listing.cpp).
enum class Kind { Unknown, File, Directory };
std::string joinDisk(const std::string& directory, const std::string& name);
std::string lowerCopy(const std::string& name);
// Moves on with every search; a directory is listed at most once per search.
extern uint64_t searchNumber;
// `onlyFromThisDirectory` (when given) turns true when the answer depends on
// nothing but this directory's own entries.
std::string findInDirectory(const std::string& directory, const std::string& name, const std::string& component,
                            Kind wanted, bool* onlyFromThisDirectory = nullptr);

// Answers kept while the kernel reports the directories unchanged
// (directory_watch.cpp).
// Moves on with every reported change and every archive opened or closed.
extern uint64_t changeCount;
bool watching();
void takeReportedChanges();
std::string findWatched(const std::string& directory, const std::string& name, const std::string& component,
                        Kind wanted, bool* kept);

// The open-archive table (archive_table.cpp).
bool innerPathFor(int index, const std::u16string& inner, std::string* out);
void dropReference(int index);

}  // namespace archive::detail
