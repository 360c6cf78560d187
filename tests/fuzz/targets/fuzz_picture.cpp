// Pictures of any bytes: decoded into pixels in memory, then loaded by path
// and scanned for the hit shape's runs, as a single picture and as a sheet
// of eight frames. The runs must lie inside the first frame.
//
// Every chunk's checksum is made right before decoding: a mutated size in
// the header would otherwise stop at the checksum and never reach our code.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/image_element.h"
#include "platform/detail/core.h"
#include "platform/detail/modules.h"
#include "platform/detail/render.h"

namespace {

std::string picturePath() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_picture_" + std::to_string(::getpid()) + ".png";
}

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void fixChunkChecksums(std::vector<uint8_t>& png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint64_t length = be32(png.data() + at);
        if (at + 12 + length > png.size()) return;
        const uint8_t* typeAndData = png.data() + at + 4;
        const auto crc = static_cast<uint32_t>(crc32(0, typeAndData, static_cast<uInt>(4 + length)));
        uint8_t* out = png.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::detail::startFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fixChunkChecksums(bytes);
    platform::detail::Picture picture;
    if (!platform::detail::decodePicture(bytes, picture)) {
        if (picture.width != 0 || !picture.rgba.empty()) std::abort();
        return 0;
    }
    if (picture.width <= 0 || picture.height <= 0) std::abort();
    if (picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) std::abort();

    static const std::string path = picturePath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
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
    // The game forgets pictures decoded for sharing at each present.
    platform::detail::forgetRecentPictures();
    return 0;
}
