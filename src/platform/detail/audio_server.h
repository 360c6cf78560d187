// What the desktop sound server still holds of our playback. SDL does not
// show its own stream, so a small connection of our own asks the server, a
// few times a second, about the playback streams of this process: how much
// they hold and how far behind the sink plays. Only src/platform includes
// this.
#pragma once

#include <functional>
#include <memory>

namespace platform::detail {

class ServerLatencyWatch {
public:
    // Seconds of our playback that the server holds at the moment of the
    // answer (the stream's buffer plus the sink's latency).
    using Report = std::function<void(double heldSeconds)>;

    ServerLatencyWatch();
    ~ServerLatencyWatch();
    ServerLatencyWatch(const ServerLatencyWatch&) = delete;
    ServerLatencyWatch& operator=(const ServerLatencyWatch&) = delete;

    // Connects to the running server (never starting one) and reports on
    // its own thread every `periodMs`. false, with nothing left running,
    // when no server is ready within `timeoutMs`.
    bool start(Report report, int timeoutMs, int periodMs);
    // Asks the server to end every playback stream of this process, and
    // waits (at most `timeoutMs`) until it has. A device thread stuck in a
    // write to a stream that never started then gets an error and returns.
    // false when not connected.
    bool endOurStreams(int timeoutMs);
    // Waits for a report in progress; none comes afterwards.
    void stop();
    bool running() const;

    // The connection and its thread, in the source file.
    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
};

// Runs `work` here; should it not have returned after `graceMs`, runs
// `rescue` once on a helper thread, meant to make `work` return. true when
// the rescue was needed.
bool runWithRescue(const std::function<void()>& work, const std::function<void()>& rescue, int graceMs);

}  // namespace platform::detail
