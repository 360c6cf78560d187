// Our own playback stream on a PipeWire daemon, fed by the mixer as SDL's
// callback feeds it. The stream's own timing says, every graph cycle, how
// long the graph still needs before what we hand over is heard, so the play
// cursor follows the graph even when its period changes. Only src/platform
// includes this.
#pragma once

#include <memory>

namespace platform::detail {

class Mixer;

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
