// The sound device: choosing and opening our own PipeWire stream or an SDL
// device in the driver order, the device's callback, watching for a device
// that stopped taking sound and following the kit's clock instead, asking
// the sound server what it holds, and closing a device that got stuck. The
// sounds it plays, behind their handles, are in sound.cpp; both share the
// audio state of detail/audio_state.h.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/detail/audio_device.h"
#include "platform/detail/audio_mixer.h"
#include "platform/detail/audio_pipewire.h"
#include "platform/detail/audio_server.h"
#include "platform/detail/audio_state.h"
#include "platform/detail/modules.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace platform {

namespace detail {
namespace {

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

void SDLCALL deviceCallback(void* user, Uint8* stream, int len) {
    std::memset(stream, 0, static_cast<std::size_t>(len));
    auto* mixer = static_cast<Mixer*>(user);
    mixer->render(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * Mixer::kChannels));
}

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

AudioState& state() {
    static AudioState s;
    return s;
}

AudioState* ready() {
    AudioState& s = state();
    if (!s.running) return nullptr;
    watchDevice(s);
    followClock(s);
    s.mixer.collectRetired();
    return &s;
}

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

}  // namespace detail

using namespace detail;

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
