// The start-up opens the background movie twice in one frame; the second
// graph takes the first one's first picture instead of decoding it again. It
// must then play exactly as a graph that decoded everything itself.
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdlib>

#include "graphics_test_support.h"
#include "platform/system.h"

using namespace coretest;
using namespace platform;

namespace {

constexpr int kLuma[4] = {40, 90, 140, 190};

// Four plain grey 16 x 16 pictures at 10 pictures a second.
std::vector<uint8_t> greyMovie() {
    th_info info;
    th_info_init(&info);
    info.frame_width = info.pic_width = 16;
    info.frame_height = info.pic_height = 16;
    info.fps_numerator = 10;
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.pixel_fmt = TH_PF_420;
    info.quality = 63;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_comment comment;
    th_comment_init(&comment);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    std::vector<uint8_t> out;
    auto flush = [&] {
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) != 0) {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet packet;
    if (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        flush();
    }
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&stream, &packet);
    flush();
    std::vector<uint8_t> luma(256), chroma(64, 128);
    for (int i = 0; i < 4; ++i) {
        std::fill(luma.begin(), luma.end(), static_cast<uint8_t>(kLuma[i]));
        th_ycbcr_buffer buffer;
        buffer[0] = {16, 16, 16, luma.data()};
        buffer[1] = {8, 8, 8, chroma.data()};
        buffer[2] = {8, 8, 8, chroma.data()};
        th_encode_ycbcr_in(encoder, buffer);
        while (th_encode_packetout(encoder, i == 3, &packet) > 0) ogg_stream_packetin(&stream, &packet);
    }
    flush();
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_info_clear(&info);
    th_encode_free(encoder);
    return out;
}

class SharedMoviePicture : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        setClockSource([this] { return now_; });
        const std::vector<uint8_t> bytes = greyMovie();
        path_ = folder_.file("grey.ogv");
        writeBytes(path_, std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override {
        setClockSource({});
        KitTest::TearDown();
    }
    int shownPicture(int movie) {
        if (clearScreen() != 0 || drawGraph(0, 0, movie, true) != 0) return -1;
        const int grey = channel(pixel(8, 8), 8);
        for (int i = 0; i < 4; ++i) {
            if (std::abs(grey - (kLuma[i] - 16) * 255 / 219) <= 20) return i;
        }
        return -1;
    }
    int now_ = 5000;
    std::string path_;
};

TEST_F(SharedMoviePicture, TheSecondGraphOfAFilePlaysEveryPictureInTurn) {
    const int first = loadGraph(path_.c_str());
    const int second = loadGraph(path_.c_str());  // same frame: takes the first one's picture
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(shownPicture(second), 0);
    ASSERT_EQ(playMovie(second, true), 0);
    const int start = now_;
    const std::pair<int, int> steps[] = {{0, 0}, {100, 1}, {250, 2}, {399, 3}, {400, 0}, {500, 1}};
    for (auto [atMs, picture] : steps) {
        now_ = start + atMs;
        EXPECT_EQ(shownPicture(second), picture) << "at " << atMs << " ms";
    }
    ASSERT_EQ(pauseMovie(second), 0);
    // A third graph borrows again; a fourth after a present decodes its own.
    // Played once to their ends they stop alike, and started again they
    // begin at the first picture.
    const int third = loadGraph(path_.c_str());
    ASSERT_EQ(present(), 0);  // a new frame: the next graph decodes for itself
    const int fourth = loadGraph(path_.c_str());
    ASSERT_NE(third, -1);
    ASSERT_NE(fourth, -1);
    ASSERT_EQ(playMovie(third, false), 0);
    ASSERT_EQ(playMovie(fourth, false), 0);
    now_ += 5000;
    EXPECT_EQ(shownPicture(third), 3);
    EXPECT_EQ(shownPicture(fourth), 3);
    ASSERT_EQ(playMovie(third, false), 0);
    EXPECT_EQ(shownPicture(third), 0);
    now_ += 100;
    EXPECT_EQ(shownPicture(third), 1);
    EXPECT_EQ(shownPicture(first), 0);  // never played
}

}  // namespace
