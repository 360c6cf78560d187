/*
 * Builds test media in memory: an Ogg file holding a Theora picture stream and, when asked, a
 * Vorbis sound stream; MP3 bytes through LAME; and sine sample buffers, plus a helper that writes
 * bytes to disk. encodeMovie drives both Ogg streams into one output vector: the Theora
 * identification header, then the Vorbis one through SoundTrack::headers, then the remaining
 * headers of each, then all picture pages, and last all sound pages. flushStream is the only place
 * Ogg pages become bytes. When any encoder step fails, the partial bytes are thrown away and an
 * empty vector is returned.
 */
#include "support/media_files.h"

#include <lame/lame.h>
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// ogg_stream_flush forces out a page even when it is not full and returns 0 once nothing is
// queued, so the loop empties the stream. Each page goes out as its header bytes followed by its
// body bytes, which is the Ogg file layout.
void flushStream(std::vector<uint8_t>& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

// The Vorbis encoder of a sound track, from its headers to its last packet.
class SoundTrack {
public:
    // The encoder is set for one channel in VBR mode at soundQuality. The comment struct is
    // initialised even when that fails, so the destructor can clear it unconditionally; the DSP
    // and block states are set up only when ok_ is true.
    SoundTrack(const MovieRecipe& recipe, ogg_stream_state& stream) : recipe_(recipe), stream_(stream) {
        vorbis_info_init(&info_);
        // vorbis_encode_init_vbr returns 0 on success; a rate or quality the encoder refuses
        // leaves ok_ false, and headers() and samples() must not be called then.
        ok_ = vorbis_encode_init_vbr(&info_, 1, recipe.soundRate, recipe.soundQuality) == 0;
        vorbis_comment_init(&comment_);
        if (!ok_) return;
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
    }
    // Clears in the reverse order of initialisation, and touches the DSP and block states only
    // when the constructor reached them.
    ~SoundTrack() {
        if (ok_) {
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    bool ok() const { return ok_; }

    // The identification header on a page of its own; the other two queued.
    void headers(std::vector<uint8_t>& out) {
        // Vorbis produces exactly three header packets: identification, comment and codebooks.
        ogg_packet id, comment, code;
        vorbis_analysis_headerout(&dsp_, &comment_, &id, &comment, &code);
        ogg_stream_packetin(&stream_, &id);
        // Flushing between the packetin calls puts the identification packet alone on its page.
        // The comment and codebook packets stay queued, so encodeMovie can flush them after the
        // Theora headers.
        flushStream(out, stream_);
        ogg_stream_packetin(&stream_, &comment);
        ogg_stream_packetin(&stream_, &code);
    }

    // Needs headers() first. All of soundSeconds goes through one analysis buffer, e.g. rate
    // 44100, soundSeconds 1.0 and silentLead 0.25 give 44100 frames, of which the first 11025 are
    // zero and the rest a 440 Hz sine.
    void samples(std::vector<uint8_t>& out) {
        const int rate = recipe_.soundRate;
        const int frames = static_cast<int>(recipe_.soundSeconds * rate);
        const int lead = static_cast<int>(recipe_.silentLead * rate);
        // Only channels[0] is filled, since the encoder was set for one channel.
        float** channels = vorbis_analysis_buffer(&dsp_, frames);
        for (int i = 0; i < frames; ++i) {
            channels[0][i] = i < lead ? 0.0f
                                      : recipe_.soundAmplitude *
                                            std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / rate);
        }
        vorbis_analysis_wrote(&dsp_, frames);
        // A zero-length write marks the end of input, so the encoder releases its last blocks and
        // marks the final packet as the end of the stream; without it the tail would stay
        // buffered.
        vorbis_analysis_wrote(&dsp_, 0);
        ogg_packet packet;
        // blockout returns 1 while a block is ready. analysis with a null packet hands the block
        // to the bitrate manager, and flushpacket then yields the finished packets.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            while (vorbis_bitrate_flushpacket(&dsp_, &packet)) ogg_stream_packetin(&stream_, &packet);
        }
        // Sound pages are written after every picture page, not interleaved with them by time.
        flushStream(out, stream_);
    }

private:
    // Held by reference, so a SoundTrack must not outlive the recipe or the stream; encodeMovie
    // keeps it inside an inner block that ends before the streams are cleared.
    const MovieRecipe& recipe_;
    ogg_stream_state& stream_;
    bool ok_ = false;
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
};

}  // namespace

// Empty input skips fwrite and leaves an empty file. The fclose result is checked too, so a
// failure while flushing buffered bytes also returns false.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

std::vector<uint8_t> encodeMovie(const MovieRecipe& recipe) {
    th_info info;
    th_info_init(&info);
    // Theora's coded frame is a multiple of 16 and must hold the picture at its offset, so picX
    // plus width is rounded up: picX 0 and width 64 give 64, while picX 3 and width 64 give
    // (67+15)&~15 = 80.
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
    // Any chroma other than Yuv444 or Yuv422 is coded as 4:2:0.
    info.pixel_fmt = recipe.chroma == Chroma::Yuv444   ? TH_PF_444
                     : recipe.chroma == Chroma::Yuv422 ? TH_PF_422
                                                       : TH_PF_420;
    info.quality = recipe.quality;
    // Granule positions keep 6 bits for the count of frames since the last keyframe.
    info.keyframe_granule_shift = 6;
    // th_encode_alloc returns null for settings it refuses; only info has been set up by then, so
    // only it is cleared.
    th_enc_ctx* encoder = th_encode_alloc(&info);
    if (!encoder) {
        th_info_clear(&info);
        return {};
    }
    th_comment comment;
    th_comment_init(&comment);
    std::vector<uint8_t> out;
    ogg_stream_state video, audio;
    // Fixed serials let a reader tell the two streams apart by ogg_page_serialno.
    ogg_stream_init(&video, kMoviePictureSerial);
    ogg_stream_init(&audio, kMovieSoundSerial);
    bool ok = true;
    {
        // The SoundTrack is built even without sound, but its ok() only matters when withSound is
        // set.
        SoundTrack sound(recipe, audio);
        ok = !recipe.withSound || sound.ok();
        ogg_packet packet;
        // The first header of each stream goes on a page of its own.
        ok = ok && th_encode_flushheader(encoder, &comment, &packet) > 0;
        // This order puts both identification pages first (Theora, then Vorbis), followed by the
        // other headers of each stream, and all header pages before any data page.
        if (ok) {
            ogg_stream_packetin(&video, &packet);
            flushStream(out, video);
            if (recipe.withSound) sound.headers(out);
            while (th_encode_flushheader(encoder, &comment, &packet) > 0) ogg_stream_packetin(&video, &packet);
            flushStream(out, video);
            if (recipe.withSound) flushStream(out, audio);
        }

        // 4:4:4 keeps full chroma, 4:2:2 halves it across, and 4:2:0 halves it both ways; e.g. an
        // 80×48 frame in 4:2:0 has 40×24 chroma planes.
        const int xdec = recipe.chroma == Chroma::Yuv444 ? 0 : 1;
        const int ydec = recipe.chroma == Chroma::Yuv420 ? 1 : 0;
        const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
        const int cw = fw >> xdec, ch = fh >> ydec;
        std::vector<uint8_t> planeY(static_cast<std::size_t>(fw) * fh);
        std::vector<uint8_t> planeU(static_cast<std::size_t>(cw) * ch), planeV(planeU.size());
        // Converts coded-frame coordinates to picture coordinates, so margin pixels reach the
        // recipe's function with negative or out-of-picture values. Without a function, every
        // pixel is (126, 128, 128).
        auto colourAt = [&](int frame, int fx, int fy) {
            return recipe.colour ? recipe.colour(frame, fx - recipe.picX, fy - recipe.picY) : Yuv{126, 128, 128};
        };
        // Every frame fills the whole coded frame, margins included. ok is in the loop condition,
        // so the loop stops after the first frame the encoder refuses.
        for (int i = 0; ok && i < recipe.frames; ++i) {
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x) planeY[static_cast<std::size_t>(y) * fw + x] = colourAt(i, x, y).y;
            for (int y = 0; y < ch; ++y) {
                for (int x = 0; x < cw; ++x) {
                    // Each chroma sample takes the colour of the top-left luma pixel it covers;
                    // e.g. chroma x 5 in 4:2:0 reads luma x 10.
                    const Yuv c = colourAt(i, x << xdec, y << ydec);
                    planeU[static_cast<std::size_t>(y) * cw + x] = c.u;
                    planeV[static_cast<std::size_t>(y) * cw + x] = c.v;
                }
            }
            th_ycbcr_buffer buffer;
            // Each plane is width, height, stride and data. The stride equals the width because
            // the vectors hold rows with no padding.
            buffer[0] = {fw, fh, fw, planeY.data()};
            buffer[1] = {cw, ch, cw, planeU.data()};
            buffer[2] = {cw, ch, cw, planeV.data()};
            ok = th_encode_ycbcr_in(encoder, buffer) == 0;
            // A non-zero last on the final frame tells packetout that no more frames follow, so
            // the encoder ends the stream.
            const int last = i == recipe.frames - 1;
            while (ok && th_encode_packetout(encoder, last, &packet) > 0) ogg_stream_packetin(&video, &packet);
        }
        flushStream(out, video);
        if (ok && recipe.withSound) sound.samples(out);
    }
    ogg_stream_clear(&video);
    ogg_stream_clear(&audio);
    th_comment_clear(&comment);
    th_info_clear(&info);
    th_encode_free(encoder);
    // Any failure empties the result, so callers see the same empty vector that a refused recipe
    // gives.
    if (!ok) out.clear();
    return out;
}

// Sets up constant-bitrate encoding at kbps, in mono for one channel and in joint stereo
// otherwise; when infoFrame is set, LAME reserves a first frame for the Info tag.
std::vector<uint8_t> encodeMp3(const Mp3Recipe& recipe, const std::vector<int16_t>& samples) {
    lame_global_flags* lame = lame_init();
    if (!lame) return {};
    lame_set_in_samplerate(lame, recipe.rate);
    lame_set_out_samplerate(lame, recipe.rate);
    lame_set_num_channels(lame, recipe.channels);
    lame_set_mode(lame, recipe.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, recipe.kbps);
    lame_set_quality(lame, recipe.quality);
    if (recipe.infoFrame) lame_set_bWriteVbrTag(lame, 1);
    std::vector<uint8_t> out;
    // The channel check guards the division that comes next.
    if (lame_init_params(lame) >= 0 && recipe.channels >= 1) {
        // Frames per channel, e.g. 1000 interleaved samples in 2 channels make 500 frames.
        const int frames = static_cast<int>(samples.size() / static_cast<std::size_t>(recipe.channels));
        // Gives two bytes per input sample plus 20000, e.g. 22000 bytes for 1000 samples, leaving
        // room for the flush as well.
        out.resize(samples.size() * 2 + 20000);
        std::vector<int16_t> mono(samples);  // the encoder's input is not const
        // One channel goes through the planar call with no right channel; more channels go through
        // the interleaved call.
        int n = recipe.channels == 1
                    ? lame_encode_buffer(lame, mono.data(), nullptr, frames, out.data(), static_cast<int>(out.size()))
                    : lame_encode_buffer_interleaved(lame, mono.data(), frames, out.data(),
                                                     static_cast<int>(out.size()));
        // The flush appends its bytes after the n already written, into the space that is left,
        // and is skipped when encoding failed.
        const int tail = n < 0 ? -1 : lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
        out.resize(n < 0 || tail < 0 ? 0 : static_cast<std::size_t>(n + tail));
        if (recipe.infoFrame && !out.empty()) {
            // The encoder left room for the Info frame at the start; put it there.
            std::vector<uint8_t> tag(2048);
            // lame_get_lametag_frame returns the tag's size. A size of 0, or one larger than the
            // encoded output, empties the result instead of writing the tag.
            const std::size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
            if (tagSize == 0 || tagSize > out.size()) out.clear();
            else std::memcpy(out.data(), tag.data(), tagSize);
        }
    }
    lame_close(lame);
    return out;
}

// Each frame's value is computed once and copied to every channel. The cast truncates toward zero,
// so amplitude 0.5 peaks at 16383; e.g. rate 44100 and hz 441 repeat every 100 frames.
std::vector<int16_t> sineSamples(int rate, int channels, int frames, double hz, double amplitude) {
    std::vector<int16_t> out(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(32767.0 * amplitude * std::sin(2.0 * 3.14159265358979 * hz * i / rate));
        for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i) * channels + c] = s;
    }
    return out;
}

}  // namespace testsupport
