// make_standins <root>: writes the stand-in data under <root>/dat and the demo
// songs under <root>/PlayList.
#include <chrono>
#include <cstdio>
#include <string>

#include "standins.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <root>\n", argc > 0 ? argv[0] : "make_standins");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!standins::makeStandins(argv[1], error)) {
        std::fprintf(stderr, "make_standins: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Stand-in data written under %s in %.1f s\n", argv[1], seconds);
    return 0;
}
