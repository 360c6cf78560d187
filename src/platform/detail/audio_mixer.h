// The mixer: a fixed table of voices, each reading shared PCM at its own
// rate, mixed into interleaved stereo float at the output rate. Only
// src/platform includes this.
//
// Threads: the game's thread starts, stops and queries voices; the audio
// device's thread renders. They share the voice table under one mutex that
// is held only for copying the table out and writing positions back, never
// while mixing, so the audio thread never waits for more than a few
// microseconds and never allocates. We chose this over a lock-free command
// queue because the game also needs to read positions back (the play cursor
// that the music analysis follows), and a short copy keeps both directions
// simple and exact.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/detail/audio_pcm.h"

namespace platform::detail {

// Positions in source frames as 32.32 fixed point: whole frames above, the
// fraction below. Integer steps keep loops and cursors exact over long songs.
using FramePosition = uint64_t;
constexpr int kFractionBits = 32;

// Names one voice as its owner started it: the slot, and the serial the slot
// had then. A restarted or reused slot gets a new serial, so old references
// quietly stop matching.
struct VoiceRef {
    int slot = -1;
    uint32_t serial = 0;
};

class Mixer {
public:
    static constexpr int kMaxVoices = 256;
    static constexpr int kChannels = 2;

    // Seconds on a steady clock; the device's buffer drains against it.
    using TimeSource = std::function<double()>;

    // Drops every voice. `bufferFrames` is what the device holds after each
    // render (0 when nothing buffers the output: the clock-driven mode and
    // the test renders). Forgets what the sound server was said to hold.
    void reset(int outputRate, int bufferFrames);
    int outputRate() const { return outputRate_; }
    // Replaces the steady clock (an empty function restores it); for tests.
    void setTimeSource(TimeSource now);

    // ---- the sound server's side (any thread) ----

    // What the sound server said it holds of our output, in output frames.
    // It comes on top of the device buffer: the device hands our last
    // buffer on only as the server asks for more, so what the server holds
    // was rendered before it. Answers are noisy (they land anywhere between
    // two renders), so the cursor takes the mean of the middle half of the
    // recent ones, once enough of them agree.
    void noteServerHeld(double heldFrames);
    // Forgets the server's answers: the cursor lags by the device buffer
    // alone again.
    void forgetServerHeld();
    // The frames the cursor now holds back for the server (0 when it has not
    // been asked).
    double serverExtraFrames();

    // ---- the game's thread ----

    // Starts `pcm` at `start` (clamped into the sound). When `reuse` still
    // names a voice of the caller, that slot restarts; otherwise a free slot
    // is taken. false when every slot is busy.
    bool start(const PcmData* pcm, FramePosition start, float gain, bool loop, VoiceRef reuse,
               VoiceRef* started);
    // Stops the voice; `heard` (may be null) gets the position as heard at
    // that moment. false when the reference no longer names a live voice.
    bool stop(VoiceRef ref, FramePosition* heard);
    bool isActive(VoiceRef ref);
    // true while any voice plays.
    bool anyActive();
    // The position that the listener hears now: the rendered position less
    // what the device and the sound server still hold unplayed. It never
    // goes back while the voice plays; a looping voice wraps back to 0; a
    // voice that has been heard to its end reads 0. false when the reference
    // no longer names the caller's voice.
    bool heardPosition(VoiceRef ref, FramePosition* heard);
    void setGain(VoiceRef ref, float gain);
    // Keeps the last reference to PCM that a voice may still be reading
    // until the render in progress (if any) has finished with it.
    void retire(std::shared_ptr<const PcmData> pcm);
    // Frees retired PCM that no render can still read.
    void collectRetired();

    // ---- the rendering side (the device thread, or the game's thread in
    // the clock-driven mode and in tests) ----

    // Adds `frames` frames of every playing voice to `out` (interleaved
    // stereo; the caller clears it) and clamps the result to [-1, 1].
    // `heldFrames`, when not negative, is what the device says it holds
    // unheard once this render is handed over (these frames included);
    // otherwise it is taken to hold this render alone.
    void render(float* out, int frames, double heldFrames = -1.0);
    // The device has stopped taking sound: from now on renders produce
    // nothing and advance nothing, the listener stays as far behind as it
    // was, and the voices move on only by skip().
    void leaveDevice();
    // The device takes sound again: renders play and advance as before.
    void rejoinDevice();
    // Advances every playing voice by `frames` output frames without
    // producing sound: the clock-driven mode when there is no device.
    void skip(uint64_t frames);
    // How many renders have run since the last reset (the device's sign of
    // life).
    uint64_t renderCount();
    // Frames of the latest render (0 before the first).
    int lastRenderFrames();

private:
    // Every voice is placed on one count of output frames, the frames that
    // have gone to the device since the reset. The listener hears frame
    // `heardOutput` of that count now; a voice that began at `firstOutput`
    // and has rendered `rendered` frames is heard at the difference, and once
    // the listener is past its last frame, a voice that ended reads 0.
    struct Voice {
        const PcmData* pcm = nullptr;
        FramePosition position = 0;  // next frame to render
        FramePosition startPosition = 0;
        FramePosition step = 0;  // source frames per output frame
        uint64_t rendered = 0;   // output frames rendered since the start
        uint64_t firstOutput = 0;  // output frame of its first rendered frame
        float gain = 1.0f;
        bool loop = false;
        bool active = false;
        bool begun = false;  // rendered (or skipped) at least once
        uint32_t serial = 0;
    };
    struct Retired {
        std::shared_ptr<const PcmData> pcm;
        uint64_t renderCount;
    };
    static constexpr int kServerSamples = 31;  // about 1.2 s of answers
    static constexpr int kServerSamplesToTrust = 8;
    // The middle half of the answers must lie this close together.
    static constexpr double kSteadySeconds = 0.02;

    bool owns(VoiceRef ref) const;
    double now() const;
    double backlogFramesLocked(double at) const;
    uint64_t heardOutputLocked();
    static void mixOne(Voice& v, float* out, int frames);

    std::mutex mutex_;
    int outputRate_ = 48000;
    int bufferFrames_ = 0;
    Voice voices_[kMaxVoices];
    int nextSlot_ = 0;
    bool rendering_ = false;
    uint64_t renderCount_ = 0;
    uint64_t outputFrames_ = 0;  // frames rendered (or skipped) since the reset
    uint64_t heardOutput_ = 0;   // the latest answer, so that none goes back
    double lastRenderEnd_ = 0.0;
    double heldAfterRender_ = 0.0;  // unheard frames when the last render ended
    int lastRenderFrames_ = 0;
    bool deviceLeft_ = false;
    double leftBacklog_ = 0.0;  // unheard when the device was left
    double serverSamples_[kServerSamples] = {};
    int serverSampleCount_ = 0;
    int serverSampleNext_ = 0;
    double serverExtra_ = 0.0;
    TimeSource timeSource_;
    std::vector<Retired> retired_;

    // Used by the rendering side only.
    int workSlots_[kMaxVoices];
    Voice work_[kMaxVoices];
};

}  // namespace platform::detail
