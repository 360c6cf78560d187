// Decoders of sound files, read from memory or a piece at a time from a file:
// WAV by our own checked reader, MP3 through libmpg123.
#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/detail/audio_pcm.h"
#include "platform/files.h"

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

bool growWithin(std::vector<uint8_t>& bytes, std::size_t needed, std::size_t limit) {
    if (needed > limit) return false;
    if (needed > bytes.capacity()) bytes.reserve(std::min(limit, std::max(needed, 2 * bytes.capacity())));
    return true;
}

bool isPlayableFormat(const WaveFormat& f) {
    const bool integer = f.formatTag == kFormatPcm &&
                         (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32);
    const bool floating = f.formatTag == kFormatFloat && f.bitsPerSample == 32;
    if (!integer && !floating) return false;
    if (f.channels < 1 || f.channels > kMaxChannels) return false;
    if (f.samplesPerSecond < 1 || f.samplesPerSecond > kMaxRate) return false;
    return f.blockAlign == f.channels * (f.bitsPerSample / 8);
}

namespace {

// A real WAV file has a handful of chunks before its samples; a file of
// thousands is noise (a sparse file of zeros reads as one empty chunk every
// eight bytes). At most this many chunks are read besides the samples' own,
// the format among them; chunks after the samples are not read at all.
constexpr int kMaxWavChunks = 1024;

bool readAt(SoundSource& source, uint64_t at, void* buffer, std::size_t bytes) {
    return source.seek(static_cast<int64_t>(at), SEEK_SET) == static_cast<int64_t>(at) &&
           source.read(buffer, bytes) == bytes;
}

}  // namespace

std::shared_ptr<PcmData> decodeWav(SoundSource& source, uint64_t maxBytes) {
    const int64_t size = source.size();
    uint8_t head[12];
    if (size < 12 || !readAt(source, 0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        return nullptr;
    }
    const uint64_t riffEnd = 8 + static_cast<uint64_t>(le32(head + 4));
    if (riffEnd > static_cast<uint64_t>(size) || riffEnd < 12) return nullptr;  // cut short, or a size that lies

    bool haveFormat = false;
    WaveFormat format;
    bool haveSamples = false;
    uint64_t samplesAt = 0;
    uint32_t sampleBytes = 0;

    uint64_t at = 12;
    int chunks = 0;
    // Once the format and the samples are found, the rest (tags, cue points,
    // any number of them) is not needed.
    while (at + 8 <= riffEnd && !(haveFormat && haveSamples)) {
        uint8_t chunk[8];
        if (!readAt(source, at, chunk, sizeof chunk)) return nullptr;
        if (std::memcmp(chunk, "data", 4) != 0 && ++chunks > kMaxWavChunks) return nullptr;
        const uint64_t chunkSize = le32(chunk + 4);
        const uint64_t body = at + 8;
        if (body + chunkSize > riffEnd) return nullptr;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16 || haveFormat) return nullptr;
            uint8_t f[40];
            if (!readAt(source, body, f, static_cast<std::size_t>(std::min<uint64_t>(chunkSize, sizeof f)))) {
                return nullptr;
            }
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
            if (haveSamples) return nullptr;
            haveSamples = true;
            samplesAt = body;
            sampleBytes = static_cast<uint32_t>(chunkSize);
        }
        // Chunks are padded to an even size; the pad of the last one may be
        // missing.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat || !haveSamples) return nullptr;
    if (format.formatTag != kFormatPcm || (format.bitsPerSample != 8 && format.bitsPerSample != 16)) return nullptr;
    if (format.blockAlign == 0 || !isPlayableFormat(format)) return nullptr;
    const uint64_t frames = sampleBytes / format.blockAlign;
    if (frames == 0 || frames > static_cast<uint64_t>(INT32_MAX) || frames * format.blockAlign > maxBytes) {
        return nullptr;
    }
    format.bytesPerSecond = format.samplesPerSecond * format.blockAlign;

    auto pcm = std::make_shared<PcmData>();
    pcm->format = format;
    pcm->frames = static_cast<int32_t>(frames);
    // A trailing partial frame is dropped.
    try {
        pcm->bytes.resize(static_cast<std::size_t>(frames * format.blockAlign));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!readAt(source, samplesAt, pcm->bytes.data(), pcm->bytes.size())) return nullptr;
    return pcm;
}

namespace {

// The file's bytes as libmpg123 reads them, through our own read and seek.
mpg123_ssize_t readSource(void* handle, void* buffer, size_t bytes) {
    return static_cast<mpg123_ssize_t>(static_cast<SoundSource*>(handle)->read(buffer, bytes));
}

off_t seekSource(void* handle, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<SoundSource*>(handle)->seek(static_cast<int64_t>(offset), whence));
}

// The most sample frames an MPEG audio stream of `bytes` bytes can decode
// to. The densest standard frame is a 576-sample frame at 8 kbit/s and
// 24 kHz: 24 bytes, so 24 samples per byte. Free-format streams may pack
// tighter; for them the buffer simply grows beyond this as they decode.
uint64_t mp3FramesBound(uint64_t bytes) {
    constexpr uint64_t kSamplesPerByte = 24;
    constexpr uint64_t kSlack = 1152;  // one whole frame more for the decoder's rounding
    return bytes * kSamplesPerByte + kSlack;
}

// The most set aside on the file's word alone: about six minutes of 44.1 kHz
// stereo.
constexpr uint64_t kMaxReserveBytes = 64ull << 20;
// A frame more than the frames counted, for the decoder's rounding at the ends.
constexpr uint64_t kDecoderSlackFrames = 1152;

struct Mpg123Handle {
    mpg123_handle* h = nullptr;
    ~Mpg123Handle() {
        if (h) {
            mpg123_close(h);
            mpg123_delete(h);
        }
    }
};

// A decoder reading `source` from its start, giving 16-bit signed samples at
// whatever rate and channel count the file has.
bool openMp3(Mpg123Handle& mh, SoundSource& source) {
    int err = MPG123_OK;
    mh.h = mpg123_new(nullptr, &err);
    if (!mh.h) return false;
    // A tag may claim hundreds of megabytes, and we read none of it.
    mpg123_param(mh.h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    mpg123_format_none(mh.h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(mh.h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    return mpg123_replace_reader_handle(mh.h, readSource, seekSource, nullptr) == MPG123_OK &&
           source.seek(0, SEEK_SET) == 0 && mpg123_open_handle(mh.h, &source) == MPG123_OK;
}

// The sample frames the song will keep, counted from the headers of its
// frames up to the first one at another rate or channel count (where decoding
// stops), and no further than `cap`; 0 when they cannot be counted. The count
// runs on a decoder of its own: a count on the decoding one would leave it
// believing the file's length (a header claiming more frames than a cut file
// holds turns its trim of the encoder's delay off, and every sample moves).
// The source is left where it was.
uint64_t countKeptFrames(SoundSource& source, long rate, int channels, uint64_t cap) {
    const int64_t at = source.seek(0, SEEK_CUR);
    if (at < 0) return 0;
    uint64_t frames = 0;
    {
        Mpg123Handle counter;
        if (openMp3(counter, source)) {
            while (frames <= cap) {
                const int r = mpg123_framebyframe_next(counter.h);
                if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;  // the end, or damage
                mpg123_frameinfo info{};
                if (mpg123_info(counter.h, &info) != MPG123_OK) break;
                if (info.rate != rate || (info.mode == MPG123_M_MONO ? 1 : 2) != channels) break;
                const int samples = mpg123_spf(counter.h);
                if (samples <= 0) break;
                frames += static_cast<uint64_t>(samples);
            }
        }
    }
    if (source.seek(at, SEEK_SET) != at) return 0;
    return std::min(frames, cap);
}

}  // namespace

std::shared_ptr<PcmData> decodeMp3(SoundSource& source, uint64_t maxBytes) {
    if (source.size() == 0) return nullptr;
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });

    Mpg123Handle mh;
    if (!openMp3(mh, source)) return nullptr;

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

    const uint64_t blockAlign = pcm->format.blockAlign;
    const uint64_t maxFrames = std::min<uint64_t>(maxBytes / blockAlign, static_cast<uint64_t>(INT32_MAX));
    const std::size_t limit = static_cast<std::size_t>(maxFrames * blockAlign);
    // The most frames the bytes at hand can really make.
    const uint64_t possibleFrames =
        source.size() > 0 ? mp3FramesBound(static_cast<uint64_t>(source.size())) : maxFrames;
    // The length in the header is the file's own claim (or a guess from the
    // file's size) and may be anything: reserve no more than the bytes at
    // hand can make, nor more than a song of a few minutes, and let the
    // buffer grow past that only as decoding proves it.
    const off_t claimed = mpg123_length(mh.h);
    uint64_t reserveFrames = std::min({claimed > 0 ? static_cast<uint64_t>(claimed) : 0,
                                       kMaxReserveBytes / blockAlign, maxFrames, possibleFrames});
    // A longer song would grow by doubling, copying its samples over and over
    // and holding two copies at each step: its frames, counted, are its length.
    if (claimed > 0 && static_cast<uint64_t>(claimed) > reserveFrames) {
        const uint64_t counted = countKeptFrames(source, rate, channels, std::min(maxFrames, possibleFrames));
        if (counted > 0) reserveFrames = std::min({counted + kDecoderSlackFrames, maxFrames, possibleFrames});
    }
    // The reserve is a hint: where the machine will not give that much room
    // at once, the buffer grows as the samples come, and only samples that do
    // not fit refuse the song.
    try {
        if (reserveFrames > 0) pcm->bytes.reserve(static_cast<std::size_t>(reserveFrames * blockAlign));
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    try {
        std::vector<uint8_t> chunk(64 * 1024);
        for (;;) {
            size_t done = 0;
            const int r = mpg123_read(mh.h, chunk.data(), chunk.size(), &done);
            if (done > 0) {
                // Longer than any sound may be: refused, not cut.
                if (!growWithin(pcm->bytes, pcm->bytes.size() + done, limit)) return nullptr;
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

std::shared_ptr<PcmData> decodeSoundFile(SoundSource& source, uint64_t maxBytes) {
    const int64_t size = source.size();
    if (size == 0) return nullptr;
    if (size > 0 && maxBytes <= UINT64_MAX / 2 && static_cast<uint64_t>(size) > 2 * maxBytes) return nullptr;
    // A file that says it is RIFF is judged as such only: handing a broken
    // one to the MP3 decoder could turn noise into sound.
    uint8_t magic[4];
    if (source.seek(0, SEEK_SET) == 0 && source.read(magic, sizeof magic) == sizeof magic &&
        std::memcmp(magic, "RIFF", 4) == 0) {
        return decodeWav(source, maxBytes);
    }
    return decodeMp3(source, maxBytes);
}

namespace {

int64_t seekWithin(int64_t size, int64_t position, int64_t offset, int whence) {
    int64_t base = 0;
    if (whence == SEEK_CUR) base = position;
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return -1;
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || base + offset > size) return -1;
    return base + offset;
}

class MemorySource final : public SoundSource {
public:
    MemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int64_t size() const override { return static_cast<int64_t>(size_); }
    std::size_t read(void* buffer, std::size_t bytes) override {
        const std::size_t n = std::min(bytes, size_ - at_);
        if (n > 0) std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return n;
    }
    int64_t seek(int64_t offset, int whence) override {
        const int64_t to = seekWithin(size(), static_cast<int64_t>(at_), offset, whence);
        if (to >= 0) at_ = static_cast<std::size_t>(to);
        return to;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A file through the kit's file operations, read through a window of its
// bytes: the decoders ask for a few bytes at a time.
class FileSource final : public SoundSource {
public:
    explicit FileSource(const char* path) : handle_(path ? fileOpen(path) : 0) {
        if (handle_ == 0) return;
        if (fileSeek(handle_, 0, 2) == 0) size_ = fileTell(handle_);
    }
    ~FileSource() override {
        if (handle_ != 0) fileClose(handle_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool opened() const { return handle_ != 0 && size_ >= 0; }
    int64_t size() const override { return size_; }

    std::size_t read(void* buffer, std::size_t bytes) override {
        auto* out = static_cast<uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < bytes && position_ < size_) {
            const int64_t inWindow = position_ - windowStart_;
            if (inWindow >= 0 && inWindow < static_cast<int64_t>(window_.size())) {
                const std::size_t n = std::min(bytes - done, window_.size() - static_cast<std::size_t>(inWindow));
                std::memcpy(out + done, window_.data() + inWindow, n);
                done += n;
                position_ += static_cast<int64_t>(n);
                continue;
            }
            if (fileSeek(handle_, position_, 0) != 0) break;
            if (bytes - done >= kWindowBytes) {
                // A big read (the samples of a WAV) goes straight to the caller.
                const std::size_t n = fileRead(out + done, bytes - done, handle_);
                done += n;
                position_ += static_cast<int64_t>(n);
                break;
            }
            window_.resize(kWindowBytes);
            window_.resize(fileRead(window_.data(), kWindowBytes, handle_));
            windowStart_ = position_;
            if (window_.empty()) break;
        }
        return done;
    }

    int64_t seek(int64_t offset, int whence) override {
        const int64_t to = seekWithin(size_, position_, offset, whence);
        if (to >= 0) position_ = to;
        return to;
    }

private:
    static constexpr std::size_t kWindowBytes = 64 * 1024;
    int handle_;
    int64_t size_ = -1;
    int64_t position_ = 0;
    int64_t windowStart_ = 0;
    std::vector<uint8_t> window_;
};

}  // namespace

std::shared_ptr<PcmData> decodeSoundPath(const char* path, uint64_t maxBytes) {
    FileSource source(path);
    if (!source.opened()) return nullptr;
    return decodeSoundFile(source, maxBytes);
}

std::shared_ptr<PcmData> decodeSoundFile(const uint8_t* data, std::size_t size) {
    if (!data) return nullptr;
    MemorySource source(data, size);
    return decodeSoundFile(source);
}

}  // namespace platform::detail
