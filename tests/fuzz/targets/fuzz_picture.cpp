// Pictures of any bytes: decoded into pixels in memory, then loaded by path
// and scanned for the hit shape's runs, as a single picture and as a sheet
// of eight frames. The runs must lie inside the first frame.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/image_element.h"
#include "platform/detail/core.h"
#include "platform/detail/modules.h"

namespace {

std::string picturePath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_picture_" + std::to_string(::getpid()) + ".png";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::detail::startFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    platform::detail::Picture picture;
    if (!platform::detail::decodePicture(std::vector<uint8_t>(data, data + size), picture)) {
        if (picture.width != 0 || !picture.rgba.empty()) std::abort();
        return 0;
    }
    if (picture.width <= 0 || picture.height <= 0) std::abort();
    if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) std::abort();

    static const std::string path = picturePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (int frames : {1, 8}) {
        ImageElement element;
        element.buildHitLines(path, frames);
        const int last = picture.width / frames - 1;
        for (const auto& line : element.lines) {
            if (line->y1 != line->y2 || line->y1 < 0 || line->y1 >= picture.height) std::abort();
            if (line->x1 < 0 || line->x1 >= line->x2 || line->x2 > last) std::abort();
        }
    }
    return 0;
}
