// pack_archive <folder> <out.DXA> [--version N] [--key KEY|--fallback-key]
//              [--lz] [--codepage N]
// Packs every file and directory under <folder> into one archive. The folder
// itself is the archive's root: pack "dat" into "dat.DXA" beside it and the
// game reads dat/... from the archive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive_writer.h"

namespace {

// Returns 2 so that bad arguments exit differently from a failed pack, which exits with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: pack_archive <folder> <out.DXA> [--version N] [--key KEY|--fallback-key] [--lz] "
                 "[--codepage N]\n"
                 "  --version N     header version 0 to 6 (default 6)\n"
                 "  --key KEY       scramble with a key made from KEY (the game reads only the built-in key)\n"
                 "  --fallback-key  scramble with the fallback key\n"
                 "  --lz            store members LZ-compressed (versions 2 and up)\n"
                 "  --codepage N    code page of the names (versions 4 to 6; default 932)\n");
    return 2;
}

// Base 10, and the whole text must be consumed. "6" passes, while "", "6a" and " 6 " fail.
bool parseNumber(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end && *end == 0 && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    archive_pack::PackOptions options;
    // Options start at argv[3]; argv[1] and argv[2] are the folder and the output.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long long n = 0;
        // A version above 6 or a value that is not a number falls to the final else and prints the
        // usage.
        if (arg == "--version" && i + 1 < argc && parseNumber(argv[i + 1], n) && n <= 6) {
            options.version = static_cast<int>(n);
            ++i;
        } else if (arg == "--key" && i + 1 < argc) {
            // --key and --fallback-key undo each other, so the later one on the line decides.
            options.keyString = argv[++i];
            options.key = archive_pack::KeyChoice::Primary;
        } else if (arg == "--fallback-key") {
            options.key = archive_pack::KeyChoice::Fallback;
            options.keyString.reset();
        } else if (arg == "--lz") {
            options.compress = true;
        } else if (arg == "--codepage" && i + 1 < argc && parseNumber(argv[i + 1], n)) {
            options.codePage = n;
            ++i;
        } else {
            return usage();
        }
    }
    std::string error;
    if (!archive_pack::packFolder(argv[1], argv[2], options, &error)) {
        std::fprintf(stderr, "pack_archive: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
