// What the sound device and the sound handles share: the one audio state
// (the device behind the mixer, the mixer, and the tables of sounds and soft
// sounds) and the step every sound operation starts with. The device's side
// lives in audio_device.cpp, the handles and their operations in sound.cpp.
// Only src/platform includes this.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/detail/audio_mixer.h"
#include "platform/detail/audio_pcm.h"
#include "platform/detail/audio_pipewire.h"
#include "platform/detail/audio_server.h"
#include "platform/detail/handle_table.h"

namespace platform::detail {

struct SoundBuffer {
    VoiceRef voice;
    FramePosition resumeAt = 0;  // where a stopped buffer picks up again
    uint64_t startedAt = 0;      // order of starts, to find the oldest buffer
};

struct SoundObject {
    std::shared_ptr<const PcmData> pcm;
    std::vector<SoundBuffer> buffers;
    float gain = 1.0f;  // from the volume last set; full at first
    int lastStarted = -1;
};

struct SoftSoundObject {
    std::shared_ptr<const PcmData> pcm;
};

// What renders the mixer's sound.
enum class Output {
    Clock,     // nothing: sounds move on with the kit's clock
    Sdl,       // an SDL audio device's callback
    PipeWire,  // our own PipeWire stream
    StandIn,   // a device that renders only when asked (for tests)
};

struct AudioState {
    bool running = false;
    bool deviceAllowed = true;
    Output output = Output::Clock;
    SDL_AudioDeviceID device = 0;
    PipeWireOutput pipewire;
    std::string driver;  // the output behind the device; empty on the clock
    ServerLatencyWatch server;
    // The device's sign of life: the mixer's render count when the game
    // last looked, and when (the kit's clock) it last moved.
    uint64_t seenRenders = 0;
    int lastLifeMs = 0;
    bool lifeSeen = false;
    bool stalled = false;  // the device stopped taking sound; the clock rules
    bool saidStalled = false;
    bool saidBack = false;
    bool clockSynced = false;
    int lastClockMs = 0;
    uint64_t clockCarry = 0;  // thousandths of a frame not yet skipped
    uint64_t startCounter = 0;
    Mixer mixer;
    HandleTable<SoundObject> sounds{HandleKind::Sound};
    HandleTable<SoftSoundObject> softSounds{HandleKind::SoftSound};

    ~AudioState() {
        // The device thread and the server's answers reach the mixer; both
        // must stop before the mixer goes.
        server.stop();
        pipewire.close();
        if (device != 0) SDL_CloseAudioDevice(device);
    }
};

// The one audio state of the process.
AudioState& state();

inline bool deviceRenders(const AudioState& s) { return s.output != Output::Clock && !s.stalled; }

// The common start of every operation: nothing works before the kit starts.
// It also notices a device that stopped, and moves sounds on with the kit's
// clock while no device renders. null while the sound system is not running.
AudioState* ready();

}  // namespace platform::detail
