// Decoded PCM as the sound module keeps it, the decoders that make it, and
// the door through which other platform modules (the movie's sound track)
// hand PCM to the mixer. Only src/platform includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound.h"

namespace platform::detail {

// Samples never change once made, so a soft sound and any number of playable
// sounds share one block through shared pointers.
struct PcmData {
    WaveFormat format;
    int32_t frames = 0;
    std::vector<uint8_t> bytes;  // frames * blockAlign bytes, interleaved
};

// True for a format the mixer can play and the analysis can describe:
// integer PCM of 8, 16, 24 or 32 bits, or 32-bit float, 1 to 8 channels, a
// positive rate and a block alignment that matches the channels and width.
bool isPlayableFormat(const WaveFormat& format);

// The most decoded sound one load may make: 90 minutes of 48 kHz stereo at
// 16 bits, about 1 GB (98 minutes at 44.1 kHz, 3 hours in mono). A longer
// sound is refused whole rather than cut short: a song then plays silent and
// fires no band, as one that does not decode.
constexpr uint64_t kMaxDecodedSoundBytes = 90ull * 60 * 48000 * 2 * 2;

// Where a decoder reads a sound file from: bytes in memory, or a file read a
// piece at a time, so that a huge one is never held whole.
class SoundSource {
public:
    virtual ~SoundSource() = default;
    // The file's size in bytes; -1 when it is not known.
    virtual int64_t size() const = 0;
    // Up to `bytes` bytes from the current position; the number read, 0 at
    // the end or on failure.
    virtual std::size_t read(void* buffer, std::size_t bytes) = 0;
    // whence as for fseek; the new position, or -1 (and no move) when the
    // place lies outside the file.
    virtual int64_t seek(int64_t offset, int whence) = 0;
};

// Makes room in `bytes` for `needed` bytes, growing by doubling as usual but
// never past `limit`; false when `needed` itself passes the limit. May throw
// std::bad_alloc.
bool growWithin(std::vector<uint8_t>& bytes, std::size_t needed, std::size_t limit);

// The whole Vorbis stream `serial` of an Ogg file held in memory (a movie's
// sound track), decoded to 16-bit PCM; nullptr when it does not decode or its
// PCM would pass `maxBytes`. Made with the movie decoder.
std::shared_ptr<PcmData> decodeVorbisTrack(const std::vector<uint8_t>& oggBytes, int serial,
                                           uint64_t maxBytes = kMaxDecodedSoundBytes);

// Every decoder refuses (nullptr) a sound whose PCM would pass `maxBytes`.
//
// A WAV file: RIFF chunks, integer PCM of 8 or 16 bits. Every size is
// checked against the file's; nullptr for anything else.
std::shared_ptr<PcmData> decodeWav(SoundSource& source, uint64_t maxBytes = kMaxDecodedSoundBytes);
// An MP3 file, decoded whole to 16-bit PCM at its own rate and channel
// count; nullptr when no audio frame decodes.
std::shared_ptr<PcmData> decodeMp3(SoundSource& source, uint64_t maxBytes = kMaxDecodedSoundBytes);
// WAV when the file starts like one, MP3 otherwise. A file of more than
// twice `maxBytes` is refused unread: WAV holds its samples as they are and
// MPEG audio at its usual rates takes less room than its 16-bit samples, so
// such a file could pass the bound only by being mostly something else.
std::shared_ptr<PcmData> decodeSoundFile(SoundSource& source, uint64_t maxBytes = kMaxDecodedSoundBytes);
// The file at `path`, opened through the kit's file operations (so archive
// members too) and read as the decoder asks.
std::shared_ptr<PcmData> decodeSoundPath(const char* path, uint64_t maxBytes = kMaxDecodedSoundBytes);

// The same over a file already held in memory (the fuzz target's input).
std::shared_ptr<PcmData> decodeSoundFile(const uint8_t* data, std::size_t size);

// A playable sound over PCM that another module decoded; -1 when the sound
// system is not running or the PCM is unusable.
int makeSoundFromPcm(std::shared_ptr<const PcmData> pcm, int buffers);

}  // namespace platform::detail
