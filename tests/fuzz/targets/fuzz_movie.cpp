// Movie files of any bytes: opened, the first pictures decoded, wound back
// and decoded again, and the sound track decoded as a first play does. Every
// picture must have the movie's own size.
//
// Every page's checksum is made right before opening: a mutated size in a
// header would otherwise stop at the checksum and never reach our code.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/detail/movie.h"

namespace {

void fixPageChecksums(std::vector<uint8_t>& ogg) {
    constexpr std::size_t kHeader = 27;  // up to and with the segment count
    std::size_t at = 0;
    while (at + kHeader <= ogg.size()) {
        if (std::memcmp(ogg.data() + at, "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const std::size_t segments = ogg[at + 26];
        if (at + kHeader + segments > ogg.size()) return;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += ogg[at + kHeader + i];
        const std::size_t headerLength = kHeader + segments;
        if (at + headerLength + body > ogg.size()) return;
        ogg_page page;
        page.header = ogg.data() + at;
        page.header_len = static_cast<long>(headerLength);
        page.body = ogg.data() + at + headerLength;
        page.body_len = static_cast<long>(body);
        ogg_page_checksum_set(&page);
        at += headerLength + body;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fixPageChecksums(bytes);
    auto movie = platform::detail::openMovie(std::move(bytes));
    if (!movie) return 0;
    const int w = movie->width();
    const int h = movie->height();
    if (w <= 0 || h <= 0) std::abort();
    const std::size_t pictureBytes = static_cast<std::size_t>(w) * h * 4;
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 2 && movie->nextFrame(rgba); ++i)
        if (rgba.size() != pictureBytes) std::abort();
    if (movie->rewind() && movie->nextFrame(rgba) && rgba.size() != pictureBytes) std::abort();
    movie->setPlaying(true);
    movie->setPlaying(false);
    return 0;
}
