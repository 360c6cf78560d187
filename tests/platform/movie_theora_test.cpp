// The movie decoder: small Theora movies made here with the encoder decode to
// their size, frame rate, frame count and colours, rewind for looping, and
// play their Vorbis sound track through the mixer.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/detail/movie.h"
#include "sound_fixtures.h"
#include "support/media_files.h"

namespace {

using platform::detail::MovieStream;
using platform::detail::openMovie;

using testsupport::MovieRecipe;
using testsupport::Yuv;
using testsupport::Chroma;

// BT.601 studio-range colours of the four quadrants of every test picture.
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kBlue{41, 240, 110};
constexpr Yuv kGreen{145, 54, 34};
constexpr Yuv kGrey{126, 128, 128};

// The recipe's movie with four coloured quadrants in every picture.
std::vector<uint8_t> quadrantMovie(MovieRecipe recipe) {
    recipe.colour = [width = recipe.width, height = recipe.height](int, int x, int y) {
        const bool left = x < width / 2, top = y < height / 2;
        return top ? (left ? kRed : kBlue) : (left ? kGreen : kGrey);
    };
    return testsupport::encodeMovie(recipe);
}

int countFrames(MovieStream& movie, std::vector<uint8_t>* first = nullptr) {
    std::vector<uint8_t> rgba;
    int n = 0;
    while (movie.nextFrame(rgba)) {
        if (n == 0 && first) *first = rgba;
        ++n;
        if (n > 1000) break;
    }
    return n;
}

// Pictures come as 32-bit ARGB words.
void expectColour(const std::vector<uint8_t>& pixels, int width, int x, int y, int r, int g, int b) {
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
    uint32_t argb = 0;
    std::memcpy(&argb, pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4, 4);
    EXPECT_NEAR(static_cast<int>((argb >> 16) & 0xff), r, 12);
    EXPECT_NEAR(static_cast<int>((argb >> 8) & 0xff), g, 12);
    EXPECT_NEAR(static_cast<int>(argb & 0xff), b, 12);
    EXPECT_EQ(argb >> 24, 255u);
}

TEST(MovieTheora, DecodesSizeRateFramesAndColoursAndRewinds) {
    struct Shape {
        Chroma chroma;
        int width, height, picX, picY, frames, fpsNumerator, fpsDenominator;
    };
    const Shape cases[] = {
        {Chroma::Yuv420, 64, 48, 0, 0, 5, 30, 1},
        {Chroma::Yuv422, 64, 48, 0, 0, 5, 25, 1},
        {Chroma::Yuv444, 64, 48, 0, 0, 4, 30000, 1001},
        {Chroma::Yuv420, 60, 40, 2, 4, 3, 30, 1},  // a picture inside a larger coded frame
    };
    for (const Shape& shape : cases) {
        MovieRecipe recipe;
        recipe.chroma = shape.chroma;
        recipe.width = shape.width;
        recipe.height = shape.height;
        recipe.picX = shape.picX;
        recipe.picY = shape.picY;
        recipe.frames = shape.frames;
        recipe.fpsNumerator = shape.fpsNumerator;
        recipe.fpsDenominator = shape.fpsDenominator;
        SCOPED_TRACE(testing::Message() << "chroma " << static_cast<int>(recipe.chroma) << ", " << recipe.width << "x" << recipe.height);
        std::unique_ptr<MovieStream> movie = openMovie(quadrantMovie(recipe));
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->width(), recipe.width);
        EXPECT_EQ(movie->height(), recipe.height);
        EXPECT_DOUBLE_EQ(movie->framesPerSecond(), static_cast<double>(recipe.fpsNumerator) / recipe.fpsDenominator);

        std::vector<uint8_t> first;
        EXPECT_EQ(countFrames(*movie, &first), recipe.frames);
        ASSERT_EQ(first.size(), static_cast<std::size_t>(recipe.width * recipe.height * 4));
        const int qx = recipe.width / 4, qy = recipe.height / 4;
        expectColour(first, recipe.width, qx, qy, 255, 0, 0);
        expectColour(first, recipe.width, 3 * qx, qy, 0, 0, 255);
        expectColour(first, recipe.width, qx, 3 * qy, 0, 255, 0);
        expectColour(first, recipe.width, 3 * qx, 3 * qy, 128, 128, 128);
        std::vector<uint8_t> more;
        EXPECT_FALSE(movie->nextFrame(more));  // the end stays the end

        for (int loop = 0; loop < 2; ++loop) {
            ASSERT_TRUE(movie->rewind());
            std::vector<uint8_t> again;
            EXPECT_EQ(countFrames(*movie, &again), recipe.frames);
            EXPECT_EQ(again, first);
        }
        // A rewind in the middle starts over as well.
        ASSERT_TRUE(movie->rewind());
        ASSERT_TRUE(movie->nextFrame(more));
        ASSERT_TRUE(movie->rewind());
        EXPECT_EQ(countFrames(*movie), recipe.frames);
    }
}

// Every Y'CbCr triple gives the fixed-point BT.601 conversion, clamped at
// both ends (the darkest blues and the brightest reds fall far outside); the
// chroma of a row is shared by pairs of pixels where it is halved, counted
// from the picture's first column, which may be odd.
TEST(MovieTheora, ColourConversionOfEveryTriple) {
    auto clampByte = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    auto expected = [&](int y, int u, int v) {
        const int luma = (y - 16) * 298;
        return 0xff000000u | clampByte((luma + 409 * (v - 128) + 128) >> 8) << 16 |
               clampByte((luma - 100 * (u - 128) - 208 * (v - 128) + 128) >> 8) << 8 |
               clampByte((luma + 516 * (u - 128) + 128) >> 8);
    };
    std::vector<uint8_t> luma(257), cb(256), cr(256);
    std::vector<uint32_t> row(256);
    int wrong = 0;
    for (int shift = 0; shift <= 1; ++shift) {
        const int first = shift;  // an odd first column where chroma is halved
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                for (int i = 0; i < 256; ++i) {
                    luma[static_cast<std::size_t>(first + i)] = static_cast<uint8_t>(i);
                    // Each chroma sample differs, so a wrong pairing shows.
                    cb[static_cast<std::size_t>(i)] = static_cast<uint8_t>(u ^ (i & 1));
                    cr[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v ^ (i & 2));
                }
                platform::detail::yuvRowToArgb(luma.data(), cb.data(), cr.data(), first, 256, shift, row.data());
                for (int i = 0; i < 256; ++i) {
                    const std::size_t c = static_cast<std::size_t>((first + i) >> shift);
                    const uint32_t want = expected(i, cb[c], cr[c]);
                    if (row[static_cast<std::size_t>(i)] != want && ++wrong <= 5)
                        ADD_FAILURE() << "shift " << shift << " Y " << i << " U " << int{cb[c]} << " V "
                                      << int{cr[c]} << ": " << std::hex << row[static_cast<std::size_t>(i)]
                                      << " not " << want;
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(MovieTheora, WhatIsNotAMovieGivesNothing) {
    std::vector<uint8_t> noise(5000);
    uint32_t seed = 99;
    for (uint8_t& b : noise) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    std::vector<uint8_t> oggNoise = noise;
    std::memcpy(oggNoise.data(), "OggS", 4);
    const std::vector<uint8_t> movie = quadrantMovie(MovieRecipe{});
    const std::vector<uint8_t> headOnly(movie.begin(), movie.begin() + 60);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, noise, oggNoise, headOnly, png}) {
        EXPECT_EQ(openMovie(bytes), nullptr);
    }
}

TEST(MovieTheora, ACutOffMovieDecodesWhatItHolds) {
    MovieRecipe recipe;
    recipe.frames = 40;
    const std::vector<uint8_t> movie = quadrantMovie(recipe);
    for (double share : {0.3, 0.6, 0.9}) {
        std::vector<uint8_t> cut(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(movie.size() * share));
        std::unique_ptr<MovieStream> stream = openMovie(cut);
        if (!stream) continue;  // cut inside the headers
        const int n = countFrames(*stream);
        EXPECT_LE(n, recipe.frames);
        ASSERT_TRUE(stream->rewind());
        EXPECT_EQ(countFrames(*stream), n);
    }
}

TEST(MovieTheora, TheGamesBackgroundMovieDecodesWhenTheStandInDataIsThere) {
    const char* root = std::getenv("GAME_DATA_DIR");
    const std::string path = std::string(root ? root : ".") + "/dat/image/background/movie/nc153131.ogv";
    std::ifstream file(path, std::ios::binary);
    if (!file) GTEST_SKIP() << "no stand-in data at " << path;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::unique_ptr<MovieStream> movie = openMovie(bytes);
    ASSERT_NE(movie, nullptr);
    EXPECT_GT(movie->width(), 0);
    EXPECT_GT(movie->height(), 0);
    EXPECT_GT(movie->framesPerSecond(), 0.0);
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(movie->nextFrame(rgba));
    EXPECT_EQ(rgba.size(), static_cast<std::size_t>(movie->width()) * movie->height() * 4);
}

class MovieSound : public soundtest::ClockAudio {};

TEST_F(MovieSound, SoundTrackPlaysThroughTheMixerWhileTheMoviePlays) {
    MovieRecipe recipe;
    recipe.withSound = true;
    std::unique_ptr<MovieStream> movie = openMovie(quadrantMovie(recipe));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(countFrames(*movie), recipe.frames);  // the sound's pages do not disturb the pictures

    const int rate = platform::soundMixRate();
    std::vector<float> out(static_cast<std::size_t>(rate / 4) * 2);
    auto peak = [&] {
        float p = 0.0f;
        for (float x : out) p = std::max(p, std::abs(x));
        return p;
    };
    ASSERT_EQ(platform::mixSoundFrames(out.data(), rate / 4), 0);
    EXPECT_EQ(peak(), 0.0f);  // silent until it plays

    movie->setPlaying(true);
    ASSERT_EQ(platform::mixSoundFrames(out.data(), rate / 4), 0);
    EXPECT_GT(peak(), 0.3f);
    EXPECT_NEAR(soundtest::risingCrossingsPerSecond(out, rate), 440.0, 3.0);

    movie->setPlaying(false);
    ASSERT_EQ(platform::mixSoundFrames(out.data(), rate / 4), 0);
    EXPECT_EQ(peak(), 0.0f);

    // Looping the pictures starts the sound over with them.
    movie->setPlaying(true);
    ASSERT_TRUE(movie->rewind());
    ASSERT_EQ(platform::mixSoundFrames(out.data(), rate / 4), 0);
    EXPECT_GT(peak(), 0.3f);
    movie.reset();  // its sound goes with it
    ASSERT_EQ(platform::mixSoundFrames(out.data(), rate / 4), 0);
    EXPECT_EQ(peak(), 0.0f);
}

// The track is silent for its first half second, then a tone to its end at
// one second, so what is heard tells where the track stands.
TEST_F(MovieSound, PauseGoesOnWhereItStoppedAndRewindStartsTheTrackOver) {
    MovieRecipe recipe;
    recipe.withSound = true;
    recipe.silentLead = 0.5;
    std::unique_ptr<MovieStream> movie = openMovie(quadrantMovie(recipe));
    ASSERT_NE(movie, nullptr);
    const int rate = platform::soundMixRate();
    auto peakOf = [&](double seconds) {
        const int frames = static_cast<int>(seconds * rate);
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_EQ(platform::mixSoundFrames(out.data(), frames), 0);
        float p = 0.0f;
        for (float x : out) p = std::max(p, std::abs(x));
        return p;
    };

    movie->setPlaying(true);
    EXPECT_LT(peakOf(0.1), 0.05f);  // 0 to 0.1 s
    peakOf(0.5);
    EXPECT_GT(peakOf(0.1), 0.3f);  // 0.6 to 0.7 s
    movie->setPlaying(false);
    EXPECT_EQ(peakOf(0.1), 0.0f);
    movie->setPlaying(true);
    EXPECT_GT(peakOf(0.1), 0.3f);  // 0.7 to 0.8 s: not back to the silent start

    movie->setPlaying(false);
    ASSERT_TRUE(movie->rewind());
    movie->setPlaying(true);
    EXPECT_LT(peakOf(0.1), 0.05f);  // 0 to 0.1 s again

    // Once the track has played out, a pause and a resume keep it silent.
    peakOf(1.0);
    movie->setPlaying(false);
    movie->setPlaying(true);
    EXPECT_EQ(peakOf(0.8), 0.0f);
}

TEST_F(MovieSound, AMovieWithoutSoundPlaysSilently) {
    std::unique_ptr<MovieStream> movie = openMovie(quadrantMovie(MovieRecipe{}));
    ASSERT_NE(movie, nullptr);
    movie->setPlaying(true);
    std::vector<float> out(2 * 480);
    ASSERT_EQ(platform::mixSoundFrames(out.data(), 480), 0);
    for (float x : out) EXPECT_EQ(x, 0.0f);
}

}  // namespace
