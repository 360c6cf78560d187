// Small seeds for the media fuzz targets beside the stand-in data: a tiny
// movie with a sound track (the stand-in movie is large and silent) and an
// MP3 that starts with an Info frame, so mutations reach the header's length
// and the sound track's decoding quickly.
#include <lame/lame.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

void flushStream(std::vector<uint8_t>& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// 32 x 32 pictures of a moving bar, three of them, and a quarter second of
// a tone in Vorbis.
std::vector<uint8_t> tinyMovie() {
    th_info info;
    th_info_init(&info);
    info.frame_width = info.frame_height = info.pic_width = info.pic_height = 32;
    info.fps_numerator = 30;
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.pixel_fmt = TH_PF_420;
    info.quality = 40;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder) return {};
    th_comment comment;
    th_comment_init(&comment);
    std::vector<uint8_t> out;
    ogg_stream_state video, audio;
    ogg_stream_init(&video, 1);
    ogg_stream_init(&audio, 2);
    ogg_packet packet;
    th_encode_flushheader(encoder, &comment, &packet);
    ogg_stream_packetin(&video, &packet);
    flushStream(out, video);

    vorbis_info vinfo;
    vorbis_info_init(&vinfo);
    vorbis_encode_init_vbr(&vinfo, 1, 22050, 0.1f);
    vorbis_comment vcomment;
    vorbis_comment_init(&vcomment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &vinfo);
    vorbis_block_init(&dsp, &block);
    ogg_packet id, com, code;
    vorbis_analysis_headerout(&dsp, &vcomment, &id, &com, &code);
    ogg_stream_packetin(&audio, &id);
    flushStream(out, audio);
    ogg_stream_packetin(&audio, &com);
    ogg_stream_packetin(&audio, &code);
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&video, &packet);
    flushStream(out, video);
    flushStream(out, audio);

    std::vector<uint8_t> y(32 * 32), u(16 * 16, 128), v(16 * 16, 128);
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 32 * 32; ++i) y[i] = (i % 32) / 8 == frame ? 200 : 40;
        th_ycbcr_buffer planes = {{32, 32, 32, y.data()}, {16, 16, 16, u.data()}, {16, 16, 16, v.data()}};
        th_encode_ycbcr_in(encoder, planes);
        while (th_encode_packetout(encoder, frame == 2, &packet) > 0) ogg_stream_packetin(&video, &packet);
    }
    flushStream(out, video);

    const int samples = 22050 / 4;
    float** channels = vorbis_analysis_buffer(&dsp, samples);
    for (int i = 0; i < samples; ++i) channels[0][i] = 0.4f * std::sin(2.0f * 3.14159265f * 440.0f * i / 22050.0f);
    vorbis_analysis_wrote(&dsp, samples);
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&audio, &packet);
    }
    flushStream(out, audio);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&vcomment);
    vorbis_info_clear(&vinfo);
    ogg_stream_clear(&video);
    ogg_stream_clear(&audio);
    th_comment_clear(&comment);
    th_info_clear(&info);
    th_encode_free(encoder);
    return out;
}

// A few frames of mono MP3 whose first frame is the Info frame.
std::vector<uint8_t> mp3WithInfoFrame() {
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, 22050);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 32);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) return {};
    std::vector<int16_t> pcm(4000);
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000.0 * std::sin(0.06 * i));
    std::vector<uint8_t> out(20000);
    int n = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(pcm.size()), out.data(), 20000);
    n += lame_encode_flush(lame, out.data() + n, 20000 - n);
    out.resize(static_cast<std::size_t>(n));
    std::vector<uint8_t> tag(2048);
    const std::size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
    lame_close(lame);
    if (tagSize > 0 && tagSize <= out.size()) std::copy(tag.begin(), tag.begin() + tagSize, out.begin());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_media_seeds <sound corpus dir> <movie corpus dir>\n");
        return 2;
    }
    writeFile(std::string(argv[1]) + "/info-frame.mp3", mp3WithInfoFrame());
    writeFile(std::string(argv[2]) + "/tiny-with-sound.ogv", tinyMovie());
    return 0;
}
