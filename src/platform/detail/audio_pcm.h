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

// A WAV file held in memory: RIFF chunks, integer PCM of 8 or 16 bits. Every
// size is checked against the bytes at hand; nullptr for anything else.
std::shared_ptr<PcmData> decodeWav(const uint8_t* data, std::size_t size);
// An MP3 file held in memory, decoded whole to 16-bit PCM at its own rate and
// channel count; nullptr when no audio frame decodes.
std::shared_ptr<PcmData> decodeMp3(const uint8_t* data, std::size_t size);
// WAV when the bytes start like one, MP3 otherwise.
std::shared_ptr<PcmData> decodeSoundFile(const uint8_t* data, std::size_t size);

// A playable sound over PCM that another module decoded; -1 when the sound
// system is not running or the PCM is unusable.
int makeSoundFromPcm(std::shared_ptr<const PcmData> pcm, int buffers);

}  // namespace platform::detail
