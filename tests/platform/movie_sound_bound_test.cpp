// A movie's Vorbis sound track is bounded as it decodes: a track whose PCM
// would pass the bound is refused whole (the movie then plays silent), not
// cut short.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/detail/audio_pcm.h"

namespace {

constexpr int kSerial = 77;

void flushPages(std::vector<uint8_t>& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// An Ogg file holding only a Vorbis stream: a sine of `frames` frames in
// stereo at 44.1 kHz.
std::vector<uint8_t> vorbisTrack(int frames) {
    std::vector<uint8_t> out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerial);
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, 2, 44100, 0.1f), 0);
    vorbis_comment_init(&comment);
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_packet id, com, code, packet;
    vorbis_analysis_headerout(&dsp, &comment, &id, &com, &code);
    for (ogg_packet* p : {&id, &com, &code}) ogg_stream_packetin(&stream, p);
    flushPages(out, stream);
    float** channels = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; ++i) {
        channels[0][i] = channels[1][i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / 44100.0f);
    }
    vorbis_analysis_wrote(&dsp, frames);
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&stream, &packet);
    }
    flushPages(out, stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
    return out;
}

TEST(MovieSoundBound, ATrackOneByteLongerThanTheBoundIsRefusedNotCut) {
    const std::vector<uint8_t> ogg = vorbisTrack(2 * 44100);
    const auto whole = platform::detail::decodeVorbisTrack(ogg, kSerial);
    ASSERT_TRUE(whole);
    ASSERT_GE(whole->frames, 2 * 44100 - 2048);
    const uint64_t bytes = whole->bytes.size();
    EXPECT_FALSE(platform::detail::decodeVorbisTrack(ogg, kSerial, bytes - 1));
    EXPECT_FALSE(platform::detail::decodeVorbisTrack(ogg, kSerial, bytes / 2));
    const auto atBound = platform::detail::decodeVorbisTrack(ogg, kSerial, bytes);
    ASSERT_TRUE(atBound);
    EXPECT_EQ(atBound->frames, whole->frames);
    EXPECT_LE(atBound->bytes.capacity(), bytes) << "room set aside past the bound";
}

}  // namespace
