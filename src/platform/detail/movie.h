// A decoded movie stream behind a movie graph. Only src/platform includes
// this.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::detail {

class MovieStream {
public:
    virtual ~MovieStream() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double framesPerSecond() const = 0;
    // Decodes the next picture as width * height RGBA bytes; false at the end
    // of the stream.
    virtual bool nextFrame(std::vector<uint8_t>& rgba) = 0;
    // Back to the first picture; false when that fails.
    virtual bool rewind() = 0;
    // Starts or stops the sound track, if the movie has one.
    virtual void setPlaying(bool playing) { (void)playing; }
};

// nullptr when the bytes are not a movie that can be decoded.
std::unique_ptr<MovieStream> openMovie(std::vector<uint8_t> fileBytes);

}  // namespace platform::detail
