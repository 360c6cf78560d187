// The movie decoder behind movie graphs: Theora video in an Ogg file, turned
// into pictures of the back buffer's own pixel format one at a time, and an optional Vorbis sound track that
// plays through our mixer while the movie plays; then the playback of a
// movie graph against the kit's clock.
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/detail/audio_pcm.h"
#include "platform/detail/modules.h"
#include "platform/detail/movie.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace platform::detail {

namespace {

constexpr std::size_t kReadChunk = 4096;
// A header may claim any size, and the decoder sets aside three coded
// frames at once; these bounds keep that within a few hundred megabytes. The
// coded frame holds the picture at an offset of less than 256 pixels, rounded
// up to whole 16-pixel blocks, so it never needs more than 256 more.
constexpr uint32_t kMaxPictureSide = 4096;
constexpr uint32_t kMaxFrameSide = kMaxPictureSide + 256;

// Pages of an Ogg file held in memory, read from the front.
class PageReader {
public:
    explicit PageReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) { ogg_sync_init(&sync_); }
    ~PageReader() { ogg_sync_clear(&sync_); }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;

    void restart() {
        ogg_sync_reset(&sync_);
        at_ = 0;
    }

    // The next whole page; false at the end of the bytes.
    bool next(ogg_page& page) {
        for (;;) {
            const int r = ogg_sync_pageout(&sync_, &page);
            if (r == 1) return true;
            // r == -1: bytes skipped to find the next page; just go on.
            if (at_ >= bytes_.size()) return false;
            const std::size_t n = std::min(kReadChunk, bytes_.size() - at_);
            char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(n));
            if (!buffer) return false;
            std::memcpy(buffer, bytes_.data() + at_, n);
            ogg_sync_wrote(&sync_, static_cast<long>(n));
            at_ += n;
        }
    }

private:
    const std::vector<uint8_t>& bytes_;
    ogg_sync_state sync_;
    std::size_t at_ = 0;
};

}  // namespace

// The track's length is known only once it is decoded, and a few bytes of
// Vorbis can make thousands of samples: the PCM is bounded as it grows, as a
// song's is.
std::shared_ptr<PcmData> decodeVorbisTrack(const std::vector<uint8_t>& bytes, int serial, uint64_t maxBytes) {
    PageReader reader(bytes);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool synthesis = false;
    int headers = 0;
    auto pcm = std::make_shared<PcmData>();
    bool failed = false;
    std::size_t limit = 0;

    ogg_page page;
    while (!failed && reader.next(page)) {
        if (ogg_stream_pagein(&stream, &page) != 0) continue;  // another stream's page
        ogg_packet packet;
        int r;
        while (!failed && (r = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (r < 0) continue;  // a gap: carry on with what follows
            if (headers < 3) {
                if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
                    failed = true;
                    break;
                }
                if (++headers == 3) {
                    if (info.channels < 1 || info.channels > 8 || info.rate < 1 ||
                        vorbis_synthesis_init(&dsp, &info) != 0) {
                        failed = true;
                        break;
                    }
                    vorbis_block_init(&dsp, &block);
                    synthesis = true;
                    pcm->format.formatTag = 1;
                    pcm->format.channels = static_cast<uint16_t>(info.channels);
                    pcm->format.samplesPerSecond = static_cast<uint32_t>(info.rate);
                    pcm->format.bitsPerSample = 16;
                    pcm->format.blockAlign = static_cast<uint16_t>(2 * info.channels);
                    pcm->format.bytesPerSecond = pcm->format.samplesPerSecond * pcm->format.blockAlign;
                    limit = static_cast<std::size_t>(std::min<uint64_t>(
                        maxBytes, static_cast<uint64_t>(INT32_MAX) * pcm->format.blockAlign));
                }
                continue;
            }
            if (vorbis_synthesis(&block, &packet) == 0) vorbis_synthesis_blockin(&dsp, &block);
            float** channels = nullptr;
            int frames;
            while ((frames = vorbis_synthesis_pcmout(&dsp, &channels)) > 0) {
                const std::size_t base = pcm->bytes.size();
                const std::size_t needed = base + static_cast<std::size_t>(frames) * pcm->format.blockAlign;
                bool room = false;
                try {
                    room = growWithin(pcm->bytes, needed, limit);
                    if (room) pcm->bytes.resize(needed);
                } catch (const std::bad_alloc&) {
                    room = false;
                }
                if (!room) {
                    failed = true;
                    break;
                }
                uint8_t* out = pcm->bytes.data() + base;
                for (int i = 0; i < frames; ++i) {
                    for (int c = 0; c < info.channels; ++c) {
                        const float f = std::clamp(channels[c][i], -1.0f, 1.0f);
                        const auto s = static_cast<int16_t>(f * 32767.0f);
                        *out++ = static_cast<uint8_t>(s & 0xff);
                        *out++ = static_cast<uint8_t>((s >> 8) & 0xff);
                    }
                }
                vorbis_synthesis_read(&dsp, frames);
            }
        }
    }
    if (synthesis) {
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
    if (failed || !synthesis || pcm->format.blockAlign == 0) return nullptr;
    pcm->frames = static_cast<int32_t>(pcm->bytes.size() / pcm->format.blockAlign);
    if (pcm->frames <= 0) return nullptr;
    return pcm;
}

namespace {

class TheoraMovie final : public MovieStream {
public:
    explicit TheoraMovie(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), reader_(bytes_) {
        th_info_init(&info_);
        th_comment_init(&comment_);
    }

    ~TheoraMovie() override {
        if (sound_ != -1) releaseSoundHandle(sound_);
        if (decoder_) th_decode_free(decoder_);
        if (setup_) th_setup_free(setup_);
        th_comment_clear(&comment_);
        th_info_clear(&info_);
        if (haveVideo_) ogg_stream_clear(&video_);
    }

    // Reads the headers; false when the bytes hold no Theora stream that we
    // can decode.
    bool open() {
        if (!readHeaders()) return false;
        if (info_.pic_width == 0 || info_.pic_height == 0 || info_.pic_width > kMaxPictureSide ||
            info_.pic_height > kMaxPictureSide || info_.frame_width > kMaxFrameSide ||
            info_.frame_height > kMaxFrameSide || info_.pic_x + info_.pic_width > info_.frame_width ||
            info_.pic_y + info_.pic_height > info_.frame_height) {
            return false;
        }
        if (info_.pixel_fmt != TH_PF_420 && info_.pixel_fmt != TH_PF_422 && info_.pixel_fmt != TH_PF_444) return false;
        return rewind();
    }

    int width() const override { return static_cast<int>(info_.pic_width); }
    int height() const override { return static_cast<int>(info_.pic_height); }

    double framesPerSecond() const override {
        if (info_.fps_numerator == 0 || info_.fps_denominator == 0) return 30.0;
        return static_cast<double>(info_.fps_numerator) / static_cast<double>(info_.fps_denominator);
    }

    bool nextFrame(std::vector<uint8_t>& pixels) override {
        if (!decoder_) return false;
        for (;;) {
            ogg_packet packet;
            const int r = ogg_stream_packetout(&video_, &packet);
            if (r < 0) continue;  // a gap in the stream
            if (r == 0) {
                ogg_page page;
                if (!reader_.next(page)) return false;  // the end of the movie
                ogg_stream_pagein(&video_, &page);      // other streams' pages are refused here
                continue;
            }
            // Header packets come again after a rewind; the decoder has them.
            if (packet.bytes > 0 && (packet.packet[0] & 0x80) != 0) continue;
            const int d = th_decode_packetin(decoder_, &packet, nullptr);
            if (d != 0 && d != TH_DUPFRAME) continue;  // a damaged packet: try the next one
            th_ycbcr_buffer planes;
            if (th_decode_ycbcr_out(decoder_, planes) != 0) continue;
            if (!convert(planes, pixels)) continue;
            return true;
        }
    }

    bool rewind() override {
        // A fresh decoder from the kept headers costs far less than one
        // picture, so looping shows no hitch.
        if (decoder_) th_decode_free(decoder_);
        decoder_ = th_decode_alloc(&info_, setup_);
        if (!decoder_) return false;
        reader_.restart();
        ogg_stream_reset(&video_);
        // The sound track starts over with the pictures: at once while
        // playing, otherwise at the next play.
        soundOver_ = false;
        soundFromStart_ = true;
        if (playing_ && sound_ != -1) {
            playSound(sound_, PlayMode::Background, true);
            soundFromStart_ = false;
        }
        return true;
    }

    void setPlaying(bool playing) override {
        if (playing == playing_) return;
        playing_ = playing;
        if (!haveAudio_) return;
        if (playing) {
            if (sound_ == -1 && !audioTried_) {
                // Decoded on the first play only: a movie that is opened but
                // never played holds no sound.
                audioTried_ = true;
                sound_ = makeSoundFromPcm(decodeVorbisTrack(bytes_, audioSerial_), 1);
            }
            // After a pause the track goes on from where it stopped, as the
            // pictures do.
            if (sound_ != -1 && !soundOver_) playSound(sound_, PlayMode::Background, soundFromStart_);
            soundFromStart_ = false;
        } else if (sound_ != -1) {
            // A track that has already played out stays silent until the
            // movie starts over, rather than beginning again mid-picture.
            soundOver_ = !soundFromStart_ && isSoundPlaying(sound_) == 0;
            stopSound(sound_);
        }
    }

private:
    bool readHeaders() {
        int theoraHeaders = 0;
        ogg_page page;
        while (theoraHeaders < 3) {
            if (!reader_.next(page)) return false;
            if (ogg_page_bos(&page)) {
                ogg_stream_state probe;
                ogg_stream_init(&probe, ogg_page_serialno(&page));
                ogg_stream_pagein(&probe, &page);
                ogg_packet packet;
                bool kept = false;
                if (ogg_stream_packetpeek(&probe, &packet) == 1) {
                    if (!haveVideo_ && th_decode_headerin(&info_, &comment_, &setup_, &packet) > 0) {
                        ogg_stream_packetout(&probe, &packet);
                        video_ = probe;  // the stream state moves over
                        haveVideo_ = true;
                        kept = true;
                        theoraHeaders = 1;
                    } else if (!haveAudio_ && vorbis_synthesis_idheader(&packet) == 1) {
                        haveAudio_ = true;
                        audioSerial_ = ogg_page_serialno(&page);
                    }
                    if (!haveVideo_) {
                        // A failed probe may leave parts filled in.
                        th_info_clear(&info_);
                        th_info_init(&info_);
                    }
                }
                if (!kept) ogg_stream_clear(&probe);
                continue;
            }
            if (!haveVideo_) return false;  // the streams' first pages are over: no video
            ogg_stream_pagein(&video_, &page);
            ogg_packet packet;
            int r;
            while (theoraHeaders < 3 && (r = ogg_stream_packetpeek(&video_, &packet)) != 0) {
                if (r < 0 || th_decode_headerin(&info_, &comment_, &setup_, &packet) <= 0) return false;
                ogg_stream_packetout(&video_, &packet);
                ++theoraHeaders;
            }
        }
        return setup_ != nullptr;
    }

    // BT.601 studio range to RGB in fixed point (8 fractional bits), each
    // pixel one 32-bit ARGB word.
    bool convert(const th_ycbcr_buffer planes, std::vector<uint8_t>& pixels) const {
        const int xdec = info_.pixel_fmt == TH_PF_444 ? 0 : 1;
        const int ydec = info_.pixel_fmt == TH_PF_420 ? 1 : 0;
        const int w = width();
        const int h = height();
        const int px = static_cast<int>(info_.pic_x);
        const int py = static_cast<int>(info_.pic_y);
        if (planes[0].width < px + w || planes[0].height < py + h ||
            planes[1].width < ((px + w - 1) >> xdec) + 1 || planes[1].height < ((py + h - 1) >> ydec) + 1 ||
            planes[2].width < planes[1].width || planes[2].height < planes[1].height) {
            return false;
        }
        pixels.resize(static_cast<std::size_t>(w) * h * 4);
        uint32_t* out = reinterpret_cast<uint32_t*>(pixels.data());
        for (int y = 0; y < h; ++y) {
            const int fy = py + y;
            const std::ptrdiff_t cy = fy >> ydec;
            yuvRowToArgb(planes[0].data + static_cast<std::ptrdiff_t>(fy) * planes[0].stride,
                         planes[1].data + cy * planes[1].stride, planes[2].data + cy * planes[2].stride, px, w, xdec,
                         out + static_cast<std::ptrdiff_t>(y) * w);
        }
        return true;
    }

    std::vector<uint8_t> bytes_;
    PageReader reader_;
    th_info info_;
    th_comment comment_;
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* decoder_ = nullptr;
    ogg_stream_state video_{};
    bool haveVideo_ = false;
    bool haveAudio_ = false;
    int audioSerial_ = 0;
    bool audioTried_ = false;
    int sound_ = -1;
    bool soundFromStart_ = true;  // the next play starts the track at its beginning
    bool soundOver_ = false;      // the track played to its end before the pictures did
    bool playing_ = false;
};

}  // namespace

namespace {

[[gnu::always_inline]] inline uint32_t argbPixel(int luma, int red, int green, int blue) {
    const int l = (luma - 16) * 298;
    const uint32_t r = static_cast<uint32_t>(std::clamp((l + red) >> 8, 0, 255));
    const uint32_t g = static_cast<uint32_t>(std::clamp((l + green) >> 8, 0, 255));
    const uint32_t b = static_cast<uint32_t>(std::clamp((l + blue) >> 8, 0, 255));
    return 0xff000000u | (r << 16) | (g << 8) | b;
}

}  // namespace

void yuvRowToArgb(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, int firstColumn, int width,
                  int chromaShift, uint32_t* out) {
    if (width <= 0) return;
    // The chroma terms first, once per chroma sample, then the pixels: both
    // loops read in order and run several samples at once.
    const int firstChroma = firstColumn >> chromaShift;
    const int chromaCount = ((firstColumn + width - 1) >> chromaShift) - firstChroma + 1;
    thread_local std::vector<int32_t> terms;
    terms.resize(static_cast<std::size_t>(chromaCount) * 3);
    int32_t* red = terms.data();
    int32_t* green = red + chromaCount;
    int32_t* blue = green + chromaCount;
    const uint8_t* u = cb + firstChroma;
    const uint8_t* v = cr + firstChroma;
    for (int c = 0; c < chromaCount; ++c) {
        red[c] = 409 * (v[c] - 128) + 128;
        green[c] = -100 * (u[c] - 128) - 208 * (v[c] - 128) + 128;
        blue[c] = 516 * (u[c] - 128) + 128;
    }
    const uint8_t* y = luma + firstColumn;
    if (chromaShift == 0) {
        for (int x = 0; x < width; ++x) out[x] = argbPixel(y[x], red[x], green[x], blue[x]);
        return;
    }
    // Pairs of pixels share a chroma sample; a picture that starts or ends
    // half-way through a pair has a lone pixel there.
    int x = 0;
    int c = 0;
    if (firstColumn & 1) {
        out[0] = argbPixel(y[0], red[0], green[0], blue[0]);
        x = 1;
        c = 1;
    }
    const int pairs = (width - x) / 2;
    const uint8_t* yp = y + x;
    uint32_t* op = out + x;
    const int32_t* rp = red + c;
    const int32_t* gp = green + c;
    const int32_t* bp = blue + c;
    for (int k = 0; k < pairs; ++k) {
        op[2 * k] = argbPixel(yp[2 * k], rp[k], gp[k], bp[k]);
        op[2 * k + 1] = argbPixel(yp[2 * k + 1], rp[k], gp[k], bp[k]);
    }
    x += 2 * pairs;
    c += pairs;
    if (x < width) out[x] = argbPixel(y[x], red[c], green[c], blue[c]);
}

std::unique_ptr<MovieStream> openMovie(std::vector<uint8_t> fileBytes) {
    if (fileBytes.size() < 4 || std::memcmp(fileBytes.data(), "OggS", 4) != 0) return nullptr;
    auto movie = std::make_unique<TheoraMovie>(std::move(fileBytes));
    if (!movie->open()) return nullptr;
    return movie;
}

// ---- Playback timing ----

namespace {

// A movie that fell far behind (a long stall) catches up this many frames per
// draw at most, then goes on from where it is rather than stuttering forward.
constexpr int kMaxMovieCatchUpFrames = 8;

int elapsedSince(int startMs) { return (millisecondCounter() - startMs) & 0x7fffffff; }

}  // namespace

bool advancePlayback(MoviePlayback& m) {
    if (!m.playing) return false;
    const int64_t target = static_cast<int64_t>(std::floor(elapsedSince(m.startMs) * m.framesPerSecond / 1000.0));
    if (m.firstPictureBorrowed && m.shownFrame < target) {
        // The stream's own first picture is the one already shown; a stream
        // that cannot give it fails on the next picture below all the same.
        m.firstPictureBorrowed = false;
        m.stream->nextFrame(m.pixels);
    }
    bool changed = false;
    int decoded = 0;
    while (m.shownFrame < target && decoded < kMaxMovieCatchUpFrames) {
        bool ok = m.stream->nextFrame(m.pixels);
        if (!ok && m.looping) {
            // Rewind and carry on counting, so the time base runs on and the
            // first picture follows the last one without a pause.
            ok = m.stream->rewind() && m.stream->nextFrame(m.pixels);
        }
        if (!ok) {
            m.playing = false;
            m.finished = true;
            m.stream->setPlaying(false);
            break;
        }
        ++m.shownFrame;
        ++decoded;
        changed = true;
    }
    if (m.playing && m.shownFrame < target) {
        // Still behind: move the time base so the movie goes on from here.
        const int behindMs = static_cast<int>((target - m.shownFrame) * 1000.0 / m.framesPerSecond);
        m.startMs = (m.startMs + behindMs) & 0x7fffffff;
    }
    return changed;
}

bool startPlayback(MoviePlayback& m, bool loop, bool* restarted) {
    *restarted = false;
    m.looping = loop;
    if (m.playing) return true;
    if (m.finished) {
        m.firstPictureBorrowed = false;
        if (!m.stream->rewind() || !m.stream->nextFrame(m.pixels)) return false;
        *restarted = true;
        m.finished = false;
        m.shownFrame = 0;
        m.pausedElapsedMs = 0;
    }
    m.startMs = (millisecondCounter() - m.pausedElapsedMs) & 0x7fffffff;
    m.playing = true;
    m.stream->setPlaying(true);
    return true;
}

void pausePlayback(MoviePlayback& m) {
    m.pausedElapsedMs = elapsedSince(m.startMs);
    m.playing = false;
    m.stream->setPlaying(false);
}

}  // namespace platform::detail
