// Sounds and soft sounds behind handles, played through our own mixer on our
// own PipeWire stream or an SDL audio device; without a device, or once the
// device stops taking sound, they run on the kit's clock.
#include "platform/sound.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/detail/audio_device.h"
#include "platform/detail/audio_mixer.h"
#include "platform/detail/audio_pcm.h"
#include "platform/detail/audio_pipewire.h"
#include "platform/detail/audio_server.h"
#include "platform/detail/handle_table.h"
#include "platform/detail/modules.h"
#include "platform/system.h"

namespace platform {

namespace detail {
namespace {

constexpr int kMaxBuffers = 64;
// Volume 255 is full level; each step below takes 1/255 of this many
// decibels off (so volume 1 is almost this far down). Volume 0 is silence.
constexpr double kVolumeRangeDb = 40.0;
// The rate the mixer counts in when no device sets one: 48 frames per
// millisecond of the kit's clock.
constexpr int kClockRate = 48000;
constexpr int kDeviceRate = 48000;
// About 10.7 ms at 48 kHz: even when the audio back end holds one more
// buffer than we can see, the play cursor stays within a frame (1/60 s) of
// what is heard, and the drums land on their beats. Smaller buffers (and
// shorter server latencies) gave audible dropouts on desktop sound servers.
constexpr int kDeviceFrames = 512;
// When the player names no driver (SDL_AUDIODRIVER), our own PipeWire stream
// comes first: it alone knows what the graph still holds. Where no PipeWire
// daemon answers, SDL's drivers that hide the least buffering: PulseAudio's,
// then ALSA, which on a desktop usually goes through the server's plugin and
// holds the most; then SDL's own order.
constexpr const char* kPreferredDrivers = "pulseaudio,alsa";
// A PipeWire daemon that answers links and starts a stream well within this;
// one without a session manager never does, and is not waited for longer.
constexpr int kPipeWireTimeoutMs = 1000;
// A device that has taken nothing for this long (on the kit's clock) has
// stopped: a server that went away, or a stream that never started.
constexpr int kDeviceSilenceMs = 1000;
// The sound server is asked this often how much of our playback it holds;
// a server that is not ready this soon is not waited for.
constexpr int kServerPeriodMs = 40;
constexpr int kServerTimeoutMs = 250;
// Closing a device that works takes a buffer or two; past this, its thread
// is taken to be stuck.
constexpr int kCloseGraceMs = 500;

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

AudioState& state() {
    static AudioState s;
    return s;
}

float gainOfVolume(int volume) {
    if (volume <= 0) return 0.0f;
    if (volume >= 255) return 1.0f;
    const double db = (volume - 255) * (kVolumeRangeDb / 255.0);
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

void SDLCALL deviceCallback(void* user, Uint8* stream, int len) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    auto* mixer = static_cast<Mixer*>(user);
    mixer->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * Mixer::kChannels));
}

bool deviceRenders(const AudioState& s) { return s.output != Output::Clock && !s.stalled; }

// A device that stops taking sound mid-song (its server killed), or that
// never starts, would hold the cursor still until quitting; after a second
// of silence from it while something plays, the kit's clock moves the
// sounds on instead. A device that only started late takes over again once
// it takes sound.
void watchDevice(AudioState& s) {
    if (s.output == Output::Clock) return;
    const int now = millisecondCounter();
    const uint64_t renders = s.mixer.renderCount();
    const bool moved = renders != s.seenRenders;
    // Silence while nothing plays says nothing: the watch starts with a sound.
    if (!s.lifeSeen || moved || now < s.lastLifeMs || (!s.stalled && !s.mixer.anyActive())) {
        s.lifeSeen = true;
        s.seenRenders = renders;
        s.lastLifeMs = now;
        if (s.stalled && moved) {
            s.stalled = false;
            s.mixer.rejoinDevice();
            if (!s.saidBack) std::fprintf(stderr, "sound: the audio device (%s) takes sound again\n", s.driver.c_str());
            s.saidBack = true;
        }
        return;
    }
    if (s.stalled || now - s.lastLifeMs < kDeviceSilenceMs) return;
    s.stalled = true;
    // The server's watch may go on: the mixer heeds none of its answers
    // until the device takes sound again.
    s.mixer.leaveDevice();
    s.clockSynced = false;
    if (!s.saidStalled) {
        std::fprintf(stderr, "sound: the audio device (%s) has taken no sound for a second; sounds follow the clock\n",
                     s.driver.c_str());
    }
    s.saidStalled = true;
}

// Without a device, the time that passed on the kit's clock is played
// silently, so positions move on and sounds end as they would be heard.
void followClock(AudioState& s) {
    if (deviceRenders(s)) return;
    const int now = millisecondCounter();
    if (!s.clockSynced || now < s.lastClockMs) {
        // First look, or the clock went back (wrapped or was replaced):
        // start counting from here.
        s.clockSynced = true;
        s.lastClockMs = now;
        s.clockCarry = 0;
        return;
    }
    const uint64_t elapsed = static_cast<uint64_t>(now - s.lastClockMs);
    s.lastClockMs = now;
    // A device given up may have run at another rate than the clock's; the
    // thousandths of a frame carry over.
    const uint64_t scaled = elapsed * static_cast<uint64_t>(s.mixer.outputRate()) + s.clockCarry;
    s.clockCarry = scaled % 1000;
    s.mixer.skip(scaled / 1000);
}

// The common start of every operation: nothing works before the kit starts.
AudioState* ready() {
    AudioState& s = state();
    if (!s.running) return nullptr;
    watchDevice(s);
    followClock(s);
    s.mixer.collectRetired();
    return &s;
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

// These drivers feed a desktop sound server when one runs (ALSA through its
// plugin), so the server can tell how much of our sound it still holds.
bool mayFeedSoundServer(const std::string& driver) {
    return driver == "pipewire" || driver == "pulseaudio" || driver == "alsa";
}

void watchSoundServer(AudioState& s) {
    if (s.output != Output::Sdl || !mayFeedSoundServer(s.driver)) return;
    Mixer* mixer = &s.mixer;
    const double rate = mixer->outputRate();
    s.server.start([mixer, rate](double heldSeconds) { mixer->noteServerHeld(heldSeconds * rate); },
                   kServerTimeoutMs, kServerPeriodMs);
}

// SDL's close waits for its device thread. Through a sound server's ALSA
// plugin, a stream that never started leaves that thread in a write that
// never returns (seen at a 10 ms server latency), and the game could not
// quit. The server can end the stream: the write then fails and the thread
// goes.
void closeDevice(AudioState& s) {
    runWithRescue([&] { SDL_CloseAudioDevice(s.device); },
                  [&] {
                      if (!s.server.running()) s.server.start(nullptr, kServerTimeoutMs, 60 * 1000);
                      s.server.endOurStreams(kCloseGraceMs);
                  },
                  kCloseGraceMs);
    s.device = 0;
}

enum class SdlOpen { Opened, Dummy, Failed };

// Opens an SDL device with `drivers` (a list, "" for SDL's own order), or
// with the driver the player named when `drivers` is null.
SdlOpen openSdlDevice(AudioState& s, const char* drivers) {
    // Only an override outranks the player's SDL_AUDIODRIVER.
    if (drivers) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, drivers, SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (drivers) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started) return SdlOpen::Failed;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) {
        // The dummy driver paces its thread with whole-millisecond sleeps and
        // runs several percent fast; the kit's clock keeps the time of
        // sounds that nobody hears far better.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return SdlOpen::Dummy;
    }
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = kDeviceFrames;
    want.callback = deviceCallback;
    want.userdata = &s.mixer;
    SDL_AudioSpec have{};
    // Only the rate may differ from what we ask: SDL converts the rest, so
    // the callback always gets float stereo.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return SdlOpen::Failed;
    }
    s.mixer.reset(have.freq > 0 ? have.freq : kDeviceRate, have.samples > 0 ? have.samples : kDeviceFrames);
    s.output = Output::Sdl;
    s.device = device;
    s.driver = driver;
    SDL_PauseAudioDevice(device, 0);
    watchSoundServer(s);
    return SdlOpen::Opened;
}

// A fresh start on the clock, with nothing of the last run remembered.
void beginRunning(AudioState& s) {
    s.running = true;
    s.output = Output::Clock;
    s.stalled = false;
    s.saidStalled = false;
    s.saidBack = false;
    s.lifeSeen = false;
    s.clockSynced = false;
    s.startCounter = 0;
    s.mixer.reset(kClockRate, 0);
    s.driver.clear();
}

bool openPipeWire(AudioState& s) {
    s.mixer.reset(kDeviceRate, kDeviceFrames);
    if (!s.pipewire.open(&s.mixer, kDeviceRate, kDeviceFrames, kPipeWireTimeoutMs)) {
        s.mixer.reset(kClockRate, 0);
        return false;
    }
    s.output = Output::PipeWire;
    s.driver = kPipeWireOutputName;
    return true;
}

}  // namespace

bool startAudio() {
    AudioState& s = state();
    if (s.running) return deviceRenders(s);
    beginRunning(s);
    if (!s.deviceAllowed) return false;
    // A player who names a driver gets it; should it open no device, the
    // game plays through the usual ones rather than not at all.
    const char* named = std::getenv("SDL_AUDIODRIVER");
    if (named && *named) {
        switch (openSdlDevice(s, nullptr)) {
        case SdlOpen::Opened: return true;
        case SdlOpen::Dummy: return false;  // silence was asked for
        case SdlOpen::Failed: break;
        }
    }
    if (openPipeWire(s)) return true;
    if (openSdlDevice(s, kPreferredDrivers) == SdlOpen::Opened) return true;
    return openSdlDevice(s, "") == SdlOpen::Opened;
}

bool startAudioOnStandIn(int rate, int bufferFrames) {
    AudioState& s = state();
    if (s.running) return false;
    beginRunning(s);
    s.output = Output::StandIn;
    s.mixer.reset(rate, bufferFrames);
    s.driver = "stand-in";
    return true;
}

bool standInDeviceTakes(int frames) {
    AudioState& s = state();
    if (!s.running || s.output != Output::StandIn || frames <= 0) return false;
    std::vector<float> out(static_cast<std::size_t>(frames) * Mixer::kChannels, 0.0f);
    s.mixer.render(out.data(), frames);
    return true;
}

void endAudio() {
    AudioState& s = state();
    if (!s.running) return;
    if (s.output == Output::Sdl) {
        closeDevice(s);  // waits for a callback in progress
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    s.pipewire.close();
    s.server.stop();
    s.output = Output::Clock;
    s.stalled = false;
    s.driver.clear();
    s.mixer.reset(kClockRate, 0);
    s.sounds.clear();
    s.softSounds.clear();
    s.running = false;
}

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

void setAudioDeviceAllowed(bool allowed) { state().deviceAllowed = allowed; }

bool audioDeviceOpen() { return deviceRenders(state()); }

int soundMixRate() { return state().mixer.outputRate(); }

const char* soundDriverName() { return state().driver.c_str(); }

int soundDevicePeriodFrames() { return state().mixer.lastRenderFrames(); }

double soundServerLatencyMs() {
    AudioState& s = state();
    return s.mixer.serverExtraFrames() * 1000.0 / s.mixer.outputRate();
}

int mixSoundFrames(float* stereo, int frames) {
    AudioState* s = ready();
    if (!s || s->output != Output::Clock || !stereo || frames < 0) return -1;
    std::memset(stereo, 0, static_cast<std::size_t>(frames) * Mixer::kChannels * sizeof(float));
    s->mixer.render(stereo, frames);
    return 0;
}

}  // namespace platform
