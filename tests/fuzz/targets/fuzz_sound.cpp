// Sound files of any bytes through the decoders' own entry point: a RIFF
// start goes to the WAV reader, anything else to the MP3 decoder. What comes
// out must be playable PCM of exactly the size it says, and nothing may
// read outside the input or set aside more than the bytes can make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/detail/audio_pcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const auto pcm = platform::detail::decodeSoundFile(data, size);
    if (!pcm) return 0;
    if (!platform::detail::isPlayableFormat(pcm->format)) std::abort();
    if (pcm->frames <= 0) std::abort();
    if (pcm->bytes.size() != static_cast<std::size_t>(pcm->frames) * pcm->format.blockAlign) std::abort();
    // A WAV file's samples are a part of the file.
    if (size >= 4 && data[0] == 'R' && data[1] == 'I' && data[2] == 'F' && data[3] == 'F' && pcm->bytes.size() > size)
        std::abort();
    return 0;
}
