// Placeholder until the movie decoder lands: nothing opens as a movie.
#include "platform/detail/movie.h"

namespace platform::detail {
std::unique_ptr<MovieStream> openMovie(std::vector<uint8_t>) { return nullptr; }
}  // namespace platform::detail
