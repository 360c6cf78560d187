// Small fixtures for the archive tests: a temporary folder that the test
// works in (the process's current directory while it lives), file helpers
// and packing into an archive file.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_paths.h"
#include "archive/file_layer.h"
#include "archive_writer.h"

namespace archive_test {

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

inline void writeFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    // An empty vector may hold no buffer at all: write nothing then.
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

inline void writeFile(const std::string& path, const std::string& text) { writeFile(path, bytesOf(text)); }

// Packs `files` into `path`; the packed layout comes back for aiming at it.
inline archive_pack::PackedArchive packTo(const std::string& path, const std::vector<archive_pack::PackFile>& files,
                                          const archive_pack::PackOptions& options = {}) {
    archive_pack::PackedArchive packed;
    std::string error;
    if (!archive_pack::buildArchive(files, options, packed, &error)) {
        std::fprintf(stderr, "pack failed: %s\n", error.c_str());
        std::abort();
    }
    writeFile(path, packed.bytes);
    return packed;
}

// A fresh folder under the system's temporary folder, made the current
// directory; the old directory comes back and the folder goes when it ends.
class WorkFolder {
public:
    WorkFolder() {
        char pattern[] = "/tmp/archive_test_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        path_ = made;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~WorkFolder() {
        std::filesystem::current_path(old_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        // Archives nobody reads any more are closed between tests.
        archive::releaseUnusedArchives();
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
    std::filesystem::path old_;
};

}  // namespace archive_test
