// Small seeds for the media fuzz targets beside the stand-in data: a tiny
// movie with a sound track (the stand-in movie is large and silent) and an
// MP3 that starts with an Info frame, so mutations reach the header's length
// and the sound track's decoding quickly. Encoded with the tests' own movie
// and song makers.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/media_files.h"

namespace {

// 32 x 32 pictures of a moving bar, three of them, and a quarter second of
// a tone in Vorbis.
std::vector<uint8_t> tinyMovie() {
    testsupport::MovieRecipe recipe;
    recipe.width = recipe.height = 32;
    recipe.frames = 3;
    recipe.quality = 40;
    recipe.colour = [](int frame, int x, int) {
        return testsupport::Yuv{static_cast<uint8_t>(x / 8 == frame ? 200 : 40), 128, 128};
    };
    recipe.withSound = true;
    recipe.soundRate = 22050;
    recipe.soundSeconds = 0.25;
    recipe.soundAmplitude = 0.4f;
    recipe.soundQuality = 0.1f;
    return testsupport::encodeMovie(recipe);
}

// A few frames of mono MP3 whose first frame is the Info frame (at 32 kbit/s
// the encoder's first frame is too small to hold it).
std::vector<uint8_t> mp3WithInfoFrame() {
    testsupport::Mp3Recipe recipe;
    recipe.rate = 22050;
    recipe.kbps = 64;
    recipe.infoFrame = true;
    return testsupport::encodeMp3(recipe, testsupport::sineSamples(22050, 1, 4000, 210.0, 0.25));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_media_seeds <sound corpus dir> <movie corpus dir>\n");
        return 2;
    }
    const std::vector<uint8_t> mp3 = mp3WithInfoFrame();
    const std::vector<uint8_t> movie = tinyMovie();
    if (mp3.empty() || movie.empty()) {
        std::fprintf(stderr, "make_media_seeds: the encoders refused a seed\n");
        return 1;
    }
    const bool ok = testsupport::writeFile(std::string(argv[1]) + "/info-frame.mp3", mp3) &&
                    testsupport::writeFile(std::string(argv[2]) + "/tiny-with-sound.ogv", movie);
    return ok ? 0 : 1;
}
