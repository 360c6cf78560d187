// Movies and songs encoded by the tests themselves, so that every size,
// colour, rate and tone in them is known. Plain C++ on the encoders' own
// libraries (no test framework), so the fuzz seed maker builds on it too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Writes bytes to a file as they are; false when it cannot be written.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

struct Yuv {
    uint8_t y, u, v;
};

// How the colour planes of a movie are sampled.
enum class Chroma { Yuv420, Yuv422, Yuv444 };

struct MovieRecipe {
    Chroma chroma = Chroma::Yuv420;
    int width = 64, height = 48;  // the picture
    int picX = 0, picY = 0;       // where it sits in the coded frame
    int frames = 5;
    int fpsNumerator = 30, fpsDenominator = 1;
    // A mono sound track of a 440 Hz tone after `silentLead` seconds of silence.
    bool withSound = false;
    double silentLead = 0.0;
    int soundRate = 44100;
    double soundSeconds = 1.0;
    float soundAmplitude = 0.5f;
    float soundQuality = 0.3f;  // the Vorbis encoder's, -0.1 to 1
    int quality = 60;           // the picture encoder's, 0 to 63
    // The colour of picture `frame` at (x, y) of the picture; x and y run
    // outside it in the coded frame's margins. Unset: mid grey everywhere.
    std::function<Yuv(int frame, int x, int y)> colour;
};

// The Ogg stream serial numbers of the movie's picture and sound streams.
inline constexpr int kMoviePictureSerial = 101;
inline constexpr int kMovieSoundSerial = 202;

// The movie as an Ogg file; the first header of each stream is alone on its
// page. Empty when the encoders refuse the recipe.
std::vector<uint8_t> encodeMovie(const MovieRecipe& recipe);

struct Mp3Recipe {
    int rate = 44100;
    int channels = 1;
    int kbps = 64;
    int quality = 7;  // the encoder's, 0 (best) to 9
    // The first frame carries the encoder's Info header (frame count and the
    // gapless delays), filled in after the last frame.
    bool infoFrame = false;
};

// Interleaved 16-bit samples (frames times channels) as MP3 bytes; empty when
// the encoder refuses the recipe.
std::vector<uint8_t> encodeMp3(const Mp3Recipe& recipe, const std::vector<int16_t>& samples);

// `frames` frames of a sine of `hz` at `amplitude` (of full scale), the same
// on every channel, interleaved.
std::vector<int16_t> sineSamples(int rate, int channels, int frames, double hz, double amplitude);

}  // namespace testsupport
