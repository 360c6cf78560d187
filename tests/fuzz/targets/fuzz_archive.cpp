// Whole archive files of any bytes: open, look members up, read, seek and
// read again. Nothing may step outside a buffer, hang or take gigabytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/archive_reader.h"
#include "fuzz_paths.h"

namespace {

// The process id keeps parallel fuzzing processes from overwriting one another's file. An unset or
// empty TMPDIR falls back to /tmp.
std::string archivePath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_archive_" + std::to_string(::getpid()) + ".DXA";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Worked out once per process, so every input reuses the same file.
    static const std::string path = archivePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    archive::OpenArchive a;
    if (archive::openArchiveStream(a, path.c_str()) != 0) return 0;
    uint8_t buffer[4096];
    for (const char* inner : fuzz::kInnerPaths) {
        archive::ArchiveMember m;
        if (archive::openMember(m, a, inner) != 0) continue;
        uint64_t total = 0;
        // The loop ends when a read returns 0. The running total may never exceed the member's
        // declared dataSize.
        while (uint32_t n = archive::readMember(m, buffer, sizeof buffer)) {
            total += n;
            if (total > m.dataSize) std::abort();
        }
        if (archive::eofMember(m) != -1) std::abort();
        // Seeks with two different origin codes, each followed by a read that may run past the
        // end. Only the final tellMember is checked, and it must lie within 0 to dataSize.
        archive::seekMember(m, -7, 2);
        archive::readMember(m, buffer, 100);
        archive::seekMember(m, 3, 0);
        archive::readMember(m, buffer, 5);
        if (archive::tellMember(m) < 0 || static_cast<uint64_t>(archive::tellMember(m)) > m.dataSize) std::abort();
        archive::closeMember(m);
    }
    archive::closeArchive(a);
    return 0;
}
