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
    // Decodes the next picture as width * height pixels of 32-bit ARGB words
    // (alpha always 255), the back buffer's own format; false at the end of
    // the stream.
    virtual bool nextFrame(std::vector<uint8_t>& pixels) = 0;
    // Back to the first picture; false when that fails.
    virtual bool rewind() = 0;
    // Starts or stops the sound track, if the movie has one.
    virtual void setPlaying(bool playing) { (void)playing; }
};

// One row of a movie picture from BT.601 studio-range Y'CbCr to ARGB words:
// `width` pixels from column `firstColumn` of the luma row, the chroma of
// column c at c >> chromaShift.
void yuvRowToArgb(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, int firstColumn, int width,
                  int chromaShift, uint32_t* out);

// nullptr when the bytes are not a movie that can be decoded.
std::unique_ptr<MovieStream> openMovie(std::vector<uint8_t> fileBytes);

// Playback of a movie graph against the kit's millisecond clock.
struct MoviePlayback {
    std::unique_ptr<MovieStream> stream;
    std::vector<uint8_t> pixels;  // the picture shown, as nextFrame gives it
    double framesPerSecond = 30.0;
    bool playing = false;
    bool looping = false;
    bool finished = false;
    int startMs = 0;         // clock time at which frame 0 was (or would have been) shown
    int pausedElapsedMs = 0;
    int64_t shownFrame = 0;  // frames shown since the start, counted on across loops
    // The first picture came from another graph of the same file: the
    // stream still stands before it, so it is decoded again and dropped
    // before the next one.
    bool firstPictureBorrowed = false;
};

// Decodes up to the picture for the present time while playing; true when
// `pixels` now holds another picture.
bool advancePlayback(MoviePlayback& m);
// Plays from where the movie stands, or from its start once it has finished
// (`restarted` then true: `pixels` holds the first picture again); false when
// a finished movie cannot start over.
bool startPlayback(MoviePlayback& m, bool loop, bool* restarted);
// Holds the picture shown now; the next play goes on from it. The caller
// advances the movie to the present first.
void pausePlayback(MoviePlayback& m);

}  // namespace platform::detail
