// Our own playback stream on a PipeWire daemon, fed by the mixer as SDL's
// callback feeds it. The stream's own timing says, every graph cycle, how
// long the graph still needs before what we hand over is heard, so the play
// cursor follows the graph even when its period changes. Only src/platform
// includes this.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::detail {

class Mixer;

// What the stream's time report says in one graph cycle, in plain numbers.
struct PipeWireCycleTime {
    int64_t nowNs = 0;  // monotonic time of the cycle's start (0: unknown)
    // The delay to the device, in ticks of rateNum / rateDenom seconds.
    int64_t delay = 0;
    uint32_t rateNum = 0;
    uint32_t rateDenom = 0;
    uint64_t queued = 0;    // frames of ours queued and not yet taken
    uint64_t buffered = 0;  // frames in the resampler
};

// Frames of ours that are still unheard once this cycle's `frames` are handed
// over, as of `nowSeconds` on the monotonic clock: what the report says lies
// ahead of them, plus the frames themselves, less the time since the cycle
// began.
double pipeWireHeldFrames(const PipeWireCycleTime& t, int rate, int frames, double nowSeconds);

class PipeWireOutput {
public:
    PipeWireOutput();
    ~PipeWireOutput();
    PipeWireOutput(const PipeWireOutput&) = delete;
    PipeWireOutput& operator=(const PipeWireOutput&) = delete;

    // Connects to a running daemon (never starting one) and plays `mixer`'s
    // output, float stereo at `rate`, asking the graph for `periodFrames` a
    // cycle. false, with nothing left running, when no daemon answers or the
    // stream is not playing within `timeoutMs` (a daemon without a session
    // manager links nothing).
    bool open(Mixer* mixer, int rate, int periodFrames, int timeoutMs);
    // Ends the stream and the connection. Never waits on a daemon: one that
    // went away leaves nothing to wait for.
    void close();
    bool isOpen() const;
    // Frames the graph asked for in its latest cycle (0 before the first).
    int lastPeriodFrames() const;

    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
};

}  // namespace platform::detail
