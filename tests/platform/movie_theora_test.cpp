// The movie decoder: small Theora movies made here with the encoder decode to
// their size, frame rate, frame count and colours, rewind for looping, and
// play their Vorbis sound track through the mixer.
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/detail/movie.h"
#include "sound_fixtures.h"

namespace {

using platform::detail::MovieStream;
using platform::detail::openMovie;

struct Yuv {
    uint8_t y, u, v;
};
// BT.601 studio-range colours of the four quadrants of every test picture.
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kBlue{41, 240, 110};
constexpr Yuv kGreen{145, 54, 34};
constexpr Yuv kGrey{126, 128, 128};

struct MovieRecipe {
    th_pixel_fmt format = TH_PF_420;
    int width = 64, height = 48;  // the picture
    int picX = 0, picY = 0;       // where it sits in the coded frame
    int frames = 5;
    int fpsNumerator = 30, fpsDenominator = 1;
    bool withSound = false;
    double silentLead = 0.0;  // seconds of silence before the sound track's tone
};

void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

void flushStream(std::vector<uint8_t>& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);
}

std::vector<uint8_t> encodeMovie(const MovieRecipe& recipe) {
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<uint32_t>((recipe.picX + recipe.width + 15) & ~15);
    info.frame_height = static_cast<uint32_t>((recipe.picY + recipe.height + 15) & ~15);
    info.pic_width = static_cast<uint32_t>(recipe.width);
    info.pic_height = static_cast<uint32_t>(recipe.height);
    info.pic_x = static_cast<uint32_t>(recipe.picX);
    info.pic_y = static_cast<uint32_t>(recipe.picY);
    info.fps_numerator = static_cast<uint32_t>(recipe.fpsNumerator);
    info.fps_denominator = static_cast<uint32_t>(recipe.fpsDenominator);
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = recipe.format;
    info.quality = 60;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    EXPECT_NE(encoder, nullptr);
    th_comment comment;
    th_comment_init(&comment);

    std::vector<uint8_t> out;
    ogg_stream_state video, audio;
    ogg_stream_init(&video, 101);
    ogg_stream_init(&audio, 202);
    ogg_packet packet;

    // The first header of each stream goes on a page of its own.
    EXPECT_GT(th_encode_flushheader(encoder, &comment, &packet), 0);
    ogg_stream_packetin(&video, &packet);
    flushStream(out, video);

    vorbis_info vinfo;
    vorbis_comment vcomment;
    vorbis_dsp_state vdsp;
    vorbis_block vblock;
    if (recipe.withSound) {
        vorbis_info_init(&vinfo);
        EXPECT_EQ(vorbis_encode_init_vbr(&vinfo, 1, 44100, 0.3f), 0);
        vorbis_comment_init(&vcomment);
        vorbis_analysis_init(&vdsp, &vinfo);
        vorbis_block_init(&vdsp, &vblock);
        ogg_packet id, com, code;
        vorbis_analysis_headerout(&vdsp, &vcomment, &id, &com, &code);
        ogg_stream_packetin(&audio, &id);
        flushStream(out, audio);
        ogg_stream_packetin(&audio, &com);
        ogg_stream_packetin(&audio, &code);
    }
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&video, &packet);
    flushStream(out, video);
    if (recipe.withSound) flushStream(out, audio);

    // Pictures: four coloured quadrants of the visible picture.
    const int xdec = recipe.format == TH_PF_444 ? 0 : 1;
    const int ydec = recipe.format == TH_PF_420 ? 1 : 0;
    const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
    std::vector<uint8_t> planeY(static_cast<std::size_t>(fw * fh));
    std::vector<uint8_t> planeU(static_cast<std::size_t>((fw >> xdec) * (fh >> ydec)));
    std::vector<uint8_t> planeV(planeU.size());
    auto colourAt = [&](int fx, int fy) {
        const int x = fx - recipe.picX, y = fy - recipe.picY;
        const bool left = x < recipe.width / 2, top = y < recipe.height / 2;
        return top ? (left ? kRed : kBlue) : (left ? kGreen : kGrey);
    };
    for (int y = 0; y < fh; ++y) {
        for (int x = 0; x < fw; ++x) planeY[static_cast<std::size_t>(y * fw + x)] = colourAt(x, y).y;
    }
    for (int y = 0; y < (fh >> ydec); ++y) {
        for (int x = 0; x < (fw >> xdec); ++x) {
            const Yuv c = colourAt(x << xdec, y << ydec);
            planeU[static_cast<std::size_t>(y * (fw >> xdec) + x)] = c.u;
            planeV[static_cast<std::size_t>(y * (fw >> xdec) + x)] = c.v;
        }
    }
    th_ycbcr_buffer buffer;
    buffer[0] = {fw, fh, fw, planeY.data()};
    buffer[1] = {fw >> xdec, fh >> ydec, fw >> xdec, planeU.data()};
    buffer[2] = {fw >> xdec, fh >> ydec, fw >> xdec, planeV.data()};
    for (int i = 0; i < recipe.frames; ++i) {
        EXPECT_EQ(th_encode_ycbcr_in(encoder, buffer), 0);
        const int last = i == recipe.frames - 1;
        while (th_encode_packetout(encoder, last, &packet) > 0) ogg_stream_packetin(&video, &packet);
    }
    flushStream(out, video);

    if (recipe.withSound) {
        const int frames = 44100;
        float** channels = vorbis_analysis_buffer(&vdsp, frames);
        const int lead = static_cast<int>(recipe.silentLead * 44100);
        for (int i = 0; i < frames; ++i) {
            channels[0][i] = i < lead ? 0.0f : 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / 44100.0f);
        }
        vorbis_analysis_wrote(&vdsp, frames);
        vorbis_analysis_wrote(&vdsp, 0);
        while (vorbis_analysis_blockout(&vdsp, &vblock) == 1) {
            vorbis_analysis(&vblock, nullptr);
            vorbis_bitrate_addblock(&vblock);
            while (vorbis_bitrate_flushpacket(&vdsp, &packet)) ogg_stream_packetin(&audio, &packet);
        }
        flushStream(out, audio);
        vorbis_block_clear(&vblock);
        vorbis_dsp_clear(&vdsp);
        vorbis_comment_clear(&vcomment);
        vorbis_info_clear(&vinfo);
    }
    ogg_stream_clear(&video);
    ogg_stream_clear(&audio);
    th_comment_clear(&comment);
    th_info_clear(&info);
    th_encode_free(encoder);
    return out;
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
    const MovieRecipe cases[] = {
        {TH_PF_420, 64, 48, 0, 0, 5, 30, 1, false},
        {TH_PF_422, 64, 48, 0, 0, 5, 25, 1, false},
        {TH_PF_444, 64, 48, 0, 0, 4, 30000, 1001, false},
        {TH_PF_420, 60, 40, 2, 4, 3, 30, 1, false},  // a picture inside a larger coded frame
    };
    for (const MovieRecipe& recipe : cases) {
        SCOPED_TRACE(testing::Message() << "format " << recipe.format << ", " << recipe.width << "x" << recipe.height);
        std::unique_ptr<MovieStream> movie = openMovie(encodeMovie(recipe));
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
    const std::vector<uint8_t> movie = encodeMovie(MovieRecipe{});
    const std::vector<uint8_t> headOnly(movie.begin(), movie.begin() + 60);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
    for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, noise, oggNoise, headOnly, png}) {
        EXPECT_EQ(openMovie(bytes), nullptr);
    }
}

TEST(MovieTheora, ACutOffMovieDecodesWhatItHolds) {
    MovieRecipe recipe;
    recipe.frames = 40;
    const std::vector<uint8_t> movie = encodeMovie(recipe);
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
    std::unique_ptr<MovieStream> movie = openMovie(encodeMovie(recipe));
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
    std::unique_ptr<MovieStream> movie = openMovie(encodeMovie(recipe));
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
    std::unique_ptr<MovieStream> movie = openMovie(encodeMovie(MovieRecipe{}));
    ASSERT_NE(movie, nullptr);
    movie->setPlaying(true);
    std::vector<float> out(2 * 480);
    ASSERT_EQ(platform::mixSoundFrames(out.data(), 480), 0);
    for (float x : out) EXPECT_EQ(x, 0.0f);
}

}  // namespace
