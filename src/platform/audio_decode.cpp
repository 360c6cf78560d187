// Decoders of sound files held in memory: WAV by our own checked reader,
// MP3 through libmpg123.
#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/detail/audio_pcm.h"

namespace platform::detail {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxRate = 768000;
constexpr uint16_t kMaxChannels = 8;

}  // namespace

bool isPlayableFormat(const WaveFormat& f) {
    const bool integer = f.formatTag == kFormatPcm &&
                         (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32);
    const bool floating = f.formatTag == kFormatFloat && f.bitsPerSample == 32;
    if (!integer && !floating) return false;
    if (f.channels < 1 || f.channels > kMaxChannels) return false;
    if (f.samplesPerSecond < 1 || f.samplesPerSecond > kMaxRate) return false;
    return f.blockAlign == f.channels * (f.bitsPerSample / 8);
}

std::shared_ptr<PcmData> decodeWav(const uint8_t* data, std::size_t size) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return nullptr;
    }
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(le32(data + 4));
    if (riffEnd > size || riffEnd < 12) return nullptr;  // cut short, or a size that lies

    bool haveFormat = false;
    WaveFormat format;
    const uint8_t* samples = nullptr;
    uint32_t sampleBytes = 0;

    uint64_t at = 12;
    while (at + 8 <= riffEnd) {
        const uint8_t* chunk = data + at;
        const uint64_t chunkSize = le32(chunk + 4);
        const uint64_t body = at + 8;
        if (body + chunkSize > riffEnd) return nullptr;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || haveFormat) return nullptr;
            const uint8_t* f = data + body;
            format.formatTag = le16(f);
            format.channels = le16(f + 2);
            format.samplesPerSecond = le32(f + 4);
            format.blockAlign = le16(f + 12);
            format.bitsPerSample = le16(f + 14);
            if (format.formatTag == kFormatExtensible) {
                // The real format is the first two bytes of the sub-format.
                if (chunkSize < 40 || le16(f + 16) < 22) return nullptr;
                format.formatTag = le16(f + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (samples) return nullptr;
            samples = data + body;
            sampleBytes = static_cast<uint32_t>(chunkSize);
        }
        // Chunks are padded to an even size; the pad of the last one may be
        // missing.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat || !samples) return nullptr;
    if (format.formatTag != kFormatPcm || (format.bitsPerSample != 8 && format.bitsPerSample != 16)) return nullptr;
    if (format.blockAlign == 0 || !isPlayableFormat(format)) return nullptr;
    const uint64_t frames = sampleBytes / format.blockAlign;
    if (frames == 0 || frames > static_cast<uint64_t>(INT32_MAX)) return nullptr;
    format.bytesPerSecond = format.samplesPerSecond * format.blockAlign;

    auto pcm = std::make_shared<PcmData>();
    pcm->format = format;
    pcm->frames = static_cast<int32_t>(frames);
    // A trailing partial frame is dropped.
    try {
        pcm->bytes.assign(samples, samples + frames * format.blockAlign);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return pcm;
}

namespace {

// The file's bytes as libmpg123 reads them, through our own read and seek.
struct MemorySource {
    const uint8_t* data;
    std::size_t size;
    std::size_t at;
};

mpg123_ssize_t readMemory(void* handle, void* buffer, size_t bytes) {
    auto* src = static_cast<MemorySource*>(handle);
    const std::size_t n = std::min(bytes, src->size - src->at);
    std::memcpy(buffer, src->data + src->at, n);
    src->at += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* src = static_cast<MemorySource*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(src->at);
    else if (whence == SEEK_END) base = static_cast<int64_t>(src->size);
    else if (whence != SEEK_SET) return -1;
    const int64_t to = base + static_cast<int64_t>(offset);
    if (to < 0 || to > static_cast<int64_t>(src->size)) return -1;
    src->at = static_cast<std::size_t>(to);
    return static_cast<off_t>(to);
}

// The most sample frames an MPEG audio stream of `bytes` bytes can decode
// to. The densest standard frame is a 576-sample frame at 8 kbit/s and
// 24 kHz: 24 bytes, so 24 samples per byte. Free-format streams may pack
// tighter; for them the buffer simply grows beyond this as they decode.
uint64_t mp3FramesBound(std::size_t bytes) {
    constexpr uint64_t kSamplesPerByte = 24;
    constexpr uint64_t kSlack = 1152;  // one whole frame more for the decoder's rounding
    return static_cast<uint64_t>(bytes) * kSamplesPerByte + kSlack;
}

struct Mpg123Handle {
    mpg123_handle* h = nullptr;
    ~Mpg123Handle() {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};

}  // namespace

std::shared_ptr<PcmData> decodeMp3(const uint8_t* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });

    Mpg123Handle mh;
    int err = MPG123_OK;
    mh.h = mpg123_new(nullptr, &err);
    if (!mh.h) return nullptr;
    mpg123_param(mh.h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // 16-bit signed at whatever rate and channel count the file has.
    mpg123_format_none(mh.h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mh.h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_replace_reader_handle(mh.h, readMemory, seekMemory, nullptr) != MPG123_OK) return nullptr;
    MemorySource source{data, size, 0};
    if (mpg123_open_handle(mh.h, &source) != MPG123_OK) return nullptr;

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(mh.h, &rate, &channels, &encoding) != MPG123_OK) return nullptr;
    if (encoding != MPG123_ENC_SIGNED_16 || rate <= 0 || channels < 1 || channels > 2) return nullptr;

    auto pcm = std::make_shared<PcmData>();
    pcm->format.formatTag = kFormatPcm;
    pcm->format.channels = static_cast<uint16_t>(channels);
    pcm->format.samplesPerSecond = static_cast<uint32_t>(rate);
    pcm->format.bitsPerSample = 16;
    pcm->format.blockAlign = static_cast<uint16_t>(2 * channels);
    pcm->format.bytesPerSecond = pcm->format.samplesPerSecond * pcm->format.blockAlign;

    // The length in the header is the file's own claim and may be anything;
    // reserve no more than the bytes at hand can really make, and let the
    // buffer grow past that only as decoding proves it.
    const off_t expected = mpg123_length(mh.h);
    const uint64_t claimed = expected > 0 ? static_cast<uint64_t>(expected) : 0;
    const uint64_t reserveFrames = std::min<uint64_t>(claimed, mp3FramesBound(size));
    const std::size_t maxBytes = static_cast<std::size_t>(INT32_MAX) * pcm->format.blockAlign;
    try {
        if (reserveFrames > 0) pcm->bytes.reserve(static_cast<std::size_t>(reserveFrames) * pcm->format.blockAlign);
        std::vector<uint8_t> chunk(64 * 1024);
        for (;;) {
            size_t done = 0;
            const int r = mpg123_read(mh.h, chunk.data(), chunk.size(), &done);
            if (done > 0) {
                if (pcm->bytes.size() + done > maxBytes) break;
                pcm->bytes.insert(pcm->bytes.end(), chunk.data(), chunk.data() + done);
            }
            if (r == MPG123_NEW_FORMAT) {
                long r2 = 0;
                int c2 = 0, e2 = 0;
                mpg123_getformat(mh.h, &r2, &c2, &e2);
                // A stream that changes its format midway keeps what came before.
                if (r2 != rate || c2 != channels || e2 != encoding) break;
                continue;
            }
            if (r != MPG123_OK) break;  // the end, or damage past which we keep what decoded
        }
    } catch (const std::bad_alloc&) {
        return nullptr;  // more than the machine can hold: a sound that failed to load
    }
    const std::size_t frames = pcm->bytes.size() / pcm->format.blockAlign;
    if (frames == 0) return nullptr;
    pcm->bytes.resize(frames * pcm->format.blockAlign);
    // The length the decoder announced is usually exact; only a far-off
    // guess leaves enough slack to be worth one copy.
    if (pcm->bytes.capacity() - pcm->bytes.size() > pcm->bytes.size() / 8) pcm->bytes.shrink_to_fit();
    pcm->frames = static_cast<int32_t>(frames);
    return pcm;
}

std::shared_ptr<PcmData> decodeSoundFile(const uint8_t* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    // A file that says it is RIFF is judged as such only: handing a broken
    // one to the MP3 decoder could turn noise into sound.
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return decodeWav(data, size);
    return decodeMp3(data, size);
}

}  // namespace platform::detail
