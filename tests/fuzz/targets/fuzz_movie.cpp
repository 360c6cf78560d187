// Movie files of any bytes: opened, the first pictures decoded, wound back
// and decoded again, and the sound track decoded as a first play does. Every
// picture must have the movie's own size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/detail/movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto movie = platform::detail::openMovie(std::vector<uint8_t>(data, data + size));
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
