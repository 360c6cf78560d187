// Sounds and soft sounds behind handles: loading and decoding, soft sounds
// made from memory, views of their samples, and play control (play, stop,
// volume, the play cursor) through our own mixer. What renders the mixer
// (our own PipeWire stream, an SDL device, or the kit's clock) is in
// audio_device.cpp; both share the audio state of detail/audio_state.h.
#include "platform/sound.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/detail/audio_mixer.h"
#include "platform/detail/audio_pcm.h"
#include "platform/detail/audio_state.h"
#include "platform/detail/handle_table.h"
#include "platform/detail/modules.h"

namespace platform {

namespace detail {
namespace {

constexpr int kMaxBuffers = 64;
// Volume 255 is full level; each step below takes 1/255 of this many
// decibels off (so volume 1 is almost this far down). Volume 0 is silence.
constexpr double kVolumeRangeDb = 40.0;

float gainOfVolume(int volume) {
    if (volume <= 0) return 0.0f;
    if (volume >= 255) return 1.0f;
    const double db = (volume - 255) * (kVolumeRangeDb / 255.0);
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

int addSound(AudioState& s, std::shared_ptr<const PcmData> pcm, int buffers) {
    if (!pcm || !isPlayableFormat(pcm->format)) return -1;
    auto obj = std::make_unique<SoundObject>();
    obj->pcm = std::move(pcm);
    obj->buffers.resize(static_cast<std::size_t>(std::clamp(buffers, 1, kMaxBuffers)));
    return s.sounds.add(std::move(obj));
}

// Read from the file as it decodes: a song may be far bigger than anything
// worth holding whole, and one too long to play is refused.
std::shared_ptr<PcmData> decodeFile(const char* path) { return decodeSoundPath(path); }

void stopBuffers(AudioState& s, SoundObject& obj) {
    for (SoundBuffer& b : obj.buffers) {
        FramePosition heard = 0;
        if (s.mixer.stop(b.voice, &heard)) b.resumeAt = heard;
    }
}

bool isPlaying(AudioState& s, const SoundObject& obj) {
    for (const SoundBuffer& b : obj.buffers) {
        if (s.mixer.isActive(b.voice)) return true;
    }
    return false;
}

void fillView(const PcmData& pcm, SoftSoundView* view) {
    view->format = pcm.format;
    view->frames = pcm.frames;
    view->data = pcm.bytes.data();
    view->bytes = pcm.bytes.size();
}

}  // namespace

int releaseSoundHandle(int handle) {
    switch (kindOfHandle(handle)) {
    case HandleKind::Sound: return deleteSound(handle);
    case HandleKind::SoftSound: return deleteSoftSound(handle);
    default: return -1;
    }
}

int makeSoundFromPcm(std::shared_ptr<const PcmData> pcm, int buffers) {
    AudioState* s = ready();
    if (!s) return -1;
    return addSound(*s, std::move(pcm), buffers);
}

}  // namespace detail

using namespace detail;

int loadSound(const char* path, int buffers) {
    AudioState* s = ready();
    if (!s) return -1;
    return addSound(*s, decodeFile(path), buffers);
}

int deleteSound(int sound) {
    AudioState* s = ready();
    if (!s) return -1;
    std::unique_ptr<SoundObject> obj = s->sounds.take(sound);
    if (!obj) return -1;
    stopBuffers(*s, *obj);
    s->mixer.retire(std::move(obj->pcm));
    return 0;
}

int loadSoftSound(const char* path) {
    AudioState* s = ready();
    if (!s) return -1;
    std::shared_ptr<PcmData> pcm = decodeFile(path);
    if (!pcm) return -1;
    auto obj = std::make_unique<SoftSoundObject>();
    obj->pcm = std::move(pcm);
    return s->softSounds.add(std::move(obj));
}

int makeSoftSound(const WaveFormat& format, const void* samples, std::size_t bytes) {
    AudioState* s = ready();
    if (!s || !isPlayableFormat(format) || (bytes > 0 && !samples)) return -1;
    const std::size_t frames = bytes / format.blockAlign;
    if (frames > static_cast<std::size_t>(INT32_MAX)) return -1;
    auto pcm = std::make_shared<PcmData>();
    pcm->format = format;
    pcm->format.bytesPerSecond = format.samplesPerSecond * format.blockAlign;
    pcm->frames = static_cast<int32_t>(frames);
    const auto* p = static_cast<const uint8_t*>(samples);
    if (frames > 0) pcm->bytes.assign(p, p + frames * format.blockAlign);
    auto obj = std::make_unique<SoftSoundObject>();
    obj->pcm = std::move(pcm);
    return s->softSounds.add(std::move(obj));
}

int makeSoundFromSoftSound(int softSound, int buffers) {
    AudioState* s = ready();
    if (!s) return -1;
    const SoftSoundObject* soft = s->softSounds.get(softSound);
    if (!soft) return -1;
    return addSound(*s, soft->pcm, buffers);
}

int deleteSoftSound(int softSound) {
    AudioState* s = ready();
    if (!s) return -1;
    std::unique_ptr<SoftSoundObject> obj = s->softSounds.take(softSound);
    if (!obj) return -1;
    // Sounds made from it hold their own reference; the samples go when the
    // last user does.
    s->mixer.retire(std::move(obj->pcm));
    return 0;
}

bool softSoundView(int softSound, SoftSoundView* view) {
    AudioState* s = ready();
    if (!s || !view) return false;
    const SoftSoundObject* soft = s->softSounds.get(softSound);
    if (!soft) return false;
    fillView(*soft->pcm, view);
    return true;
}

bool soundSampleView(int sound, SoftSoundView* view) {
    AudioState* s = ready();
    if (!s || !view) return false;
    const SoundObject* obj = s->sounds.get(sound);
    if (!obj) return false;
    fillView(*obj->pcm, view);
    return true;
}

int playSound(int sound, PlayMode mode, bool fromStart) {
    AudioState* s = ready();
    if (!s) return -1;
    SoundObject* obj = s->sounds.get(sound);
    if (!obj || (mode != PlayMode::Background && mode != PlayMode::Loop)) return -1;
    const bool loop = mode == PlayMode::Loop;
    if (obj->pcm->frames <= 0) return 0;  // nothing to hear

    int index = -1;
    FramePosition at = 0;
    if (!fromStart && obj->lastStarted >= 0) {
        // Carry on with the buffer that played last, from where it was.
        SoundBuffer& last = obj->buffers[static_cast<std::size_t>(obj->lastStarted)];
        if (s->mixer.isActive(last.voice)) return 0;
        index = obj->lastStarted;
        if (!s->mixer.heardPosition(last.voice, &at)) at = last.resumeAt;
    } else {
        // A free buffer, or else the one that started longest ago.
        uint64_t oldest = UINT64_MAX;
        for (std::size_t i = 0; i < obj->buffers.size(); ++i) {
            const SoundBuffer& b = obj->buffers[i];
            if (!s->mixer.isActive(b.voice)) {
                index = static_cast<int>(i);
                break;
            }
            if (b.startedAt < oldest) {
                oldest = b.startedAt;
                index = static_cast<int>(i);
            }
        }
    }
    SoundBuffer& b = obj->buffers[static_cast<std::size_t>(index)];
    VoiceRef started;
    if (!s->mixer.start(obj->pcm.get(), at, obj->gain, loop, b.voice, &started)) return -1;
    b.voice = started;
    b.resumeAt = 0;
    b.startedAt = ++s->startCounter;
    obj->lastStarted = index;
    return 0;
}

int stopSound(int sound) {
    AudioState* s = ready();
    if (!s) return -1;
    SoundObject* obj = s->sounds.get(sound);
    if (!obj) return -1;
    stopBuffers(*s, *obj);
    return 0;
}

int isSoundPlaying(int sound) {
    AudioState* s = ready();
    if (!s) return -1;
    const SoundObject* obj = s->sounds.get(sound);
    if (!obj) return -1;
    return isPlaying(*s, *obj) ? 1 : 0;
}

int setSoundVolume(int sound, int volume) {
    AudioState* s = ready();
    if (!s) return -1;
    SoundObject* obj = s->sounds.get(sound);
    if (!obj) return -1;
    obj->gain = gainOfVolume(volume);
    for (const SoundBuffer& b : obj->buffers) s->mixer.setGain(b.voice, obj->gain);
    return 0;
}

int64_t soundPlayCursorBytes(int sound) {
    AudioState* s = ready();
    if (!s) return -1;
    const SoundObject* obj = s->sounds.get(sound);
    if (!obj) return -1;
    if (obj->lastStarted < 0) return 0;
    const SoundBuffer& b = obj->buffers[static_cast<std::size_t>(obj->lastStarted)];
    FramePosition at = 0;
    if (!s->mixer.heardPosition(b.voice, &at)) at = b.resumeAt;  // stopped: it stays where it stopped
    return static_cast<int64_t>(at >> kFractionBits) * obj->pcm->format.blockAlign;
}

int soundWaveFormat(int sound, WaveFormat* format) {
    AudioState* s = ready();
    if (!s || !format) return -1;
    if (const SoundObject* obj = s->sounds.get(sound)) {
        *format = obj->pcm->format;
        return 0;
    }
    if (const SoftSoundObject* soft = s->softSounds.get(sound)) {
        *format = soft->pcm->format;
        return 0;
    }
    return -1;
}

}  // namespace platform
