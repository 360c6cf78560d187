// Asks a sound server that speaks the pulse protocol (the PulseAudio daemon,
// or PipeWire's pulse server) how much of our playback it still holds. The
// server lists every playback stream with the process that made it, so our
// stream is found whichever SDL driver opened it.
#include "platform/detail/audio_server.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::detail {

// Everything the pulse callbacks reach through their user pointer. It lives on the heap, so its
// address stays fixed while the loop thread holds it. The callbacks run on the loop thread with
// the loop lock held, and start and endOurStreams touch the shared fields only under that lock.
struct ServerLatencyWatch::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* context = nullptr;
    pa_time_event* timer = nullptr;
    Report report;
    pa_usec_t period = 0;
    std::string ourProcess;
    // Set by either deadline event; start reads it while connecting, and endOurStreams clears it
    // before its own waits.
    bool timedOut = false;
    // Gathered over one listing of the streams.
    bool found = false;
    pa_usec_t held = 0;
    // Our streams, listed to be ended.
    std::vector<uint32_t> ours;
    bool listed = false;
    int ending = 0;

    // The loop thread stops first, so no callback can run while the timer, context and loop are
    // freed.
    ~Connection() {
        if (loop) pa_threaded_mainloop_stop(loop);
        if (context) {
            if (timer) api->time_free(timer);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop) pa_threaded_mainloop_free(loop);
    }
};

namespace {

using Connection = ServerLatencyWatch::Connection;

// Any state change wakes the waiter in start, which rereads the state itself.
void onState(pa_context*, void* user) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(user)->loop, 0);
}

// Ends start's wait even when the state never changes.
void onConnectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
    auto* c = static_cast<Connection*>(user);
    c->timedOut = true;
    pa_threaded_mainloop_signal(c->loop, 0);
}

// Compares the stream's process id property with our pid as decimal text, so pid 4321 matches
// "4321". A stream without the property never matches.
bool isOurs(const Connection* c, const pa_sink_input_info* info) {
    const char* process = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    return process && c->ourProcess == process;
}

// Runs once per listed stream, then once more with eol set. Only that last call reports, so a
// listing with no uncorked stream of ours reports nothing. It also clears found and held for the
// next listing.
void onStream(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
    auto* c = static_cast<Connection*>(user);
    if (eol != 0) {
        if (c->found && c->report) c->report(static_cast<double>(c->held) / 1e6);
        c->found = false;
        c->held = 0;
        return;
    }
    if (!info || info->corked) return;
    if (!isOurs(c, info)) return;
    // Should the process play more than one stream, the one held longest is
    // the one heard last.
    c->held = std::max(c->held, info->buffer_usec + info->sink_usec);
    c->found = true;
}

// Collects the indexes of our streams and wakes endOurStreams once the listing ends.
void onListOurs(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
    auto* c = static_cast<Connection*>(user);
    if (eol != 0) {
        c->listed = true;
        pa_threaded_mainloop_signal(c->loop, 0);
    } else if (info && isOurs(c, info)) {
        c->ours.push_back(info->index);
    }
}

// Every kill reply counts one down, whether it succeeded or not.
void onEnded(pa_context*, int, void* user) {
    auto* c = static_cast<Connection*>(user);
    --c->ending;
    pa_threaded_mainloop_signal(c->loop, 0);
}

void onWaitOver(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
    auto* c = static_cast<Connection*>(user);
    c->timedOut = true;
    pa_threaded_mainloop_signal(c->loop, 0);
}

// While the context is not ready this returns without re-arming the timer, so the ticks stop for
// good.
void onTick(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* user) {
    auto* c = static_cast<Connection*>(user);
    if (pa_context_get_state(c->context) != PA_CONTEXT_READY) return;  // the server went away
    if (pa_operation* op = pa_context_get_sink_input_info_list(c->context, onStream, c)) pa_operation_unref(op);
    pa_context_rttime_restart(c->context, event, pa_rtclock_now() + c->period);
}

}  // namespace

ServerLatencyWatch::ServerLatencyWatch() = default;

ServerLatencyWatch::~ServerLatencyWatch() { stop(); }

bool ServerLatencyWatch::running() const { return connection_ != nullptr; }

// Each early return destroys c, which tears down whatever was made so far. A period or timeout
// under 1 ms is raised to 1 ms, so periodMs 250 gives 250000 µs.
bool ServerLatencyWatch::start(Report report, int timeoutMs, int periodMs) {
    stop();
    auto c = std::make_unique<Connection>();
    c->report = std::move(report);
    c->period = static_cast<pa_usec_t>(std::max(1, periodMs)) * PA_USEC_PER_MSEC;
    c->ourProcess = std::to_string(static_cast<long>(getpid()));
    c->loop = pa_threaded_mainloop_new();
    if (!c->loop) return false;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(c->loop);
    c->api = api;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "play position watch");
    c->context = pa_context_new_with_proplist(api, "play position watch", props);
    pa_proplist_free(props);
    if (!c->context) return false;
    pa_context_set_state_callback(c->context, onState, c.get());
    // Never start a server of our own: without one, the device's buffer is
    // all we subtract.
    if (pa_context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;

    // The lock is taken before the loop starts, so no state signal can slip in between reading the
    // state and waiting. The wait releases the lock while it sleeps.
    pa_threaded_mainloop_lock(c->loop);
    if (pa_threaded_mainloop_start(c->loop) < 0) {
        pa_threaded_mainloop_unlock(c->loop);
        return false;
    }
    struct timeval deadline;
    pa_gettimeofday(&deadline);
    pa_timeval_add(&deadline, static_cast<pa_usec_t>(std::max(1, timeoutMs)) * PA_USEC_PER_MSEC);
    pa_time_event* timeout = api->time_new(api, &deadline, onConnectTimeout, c.get());
    pa_context_state_t state = pa_context_get_state(c->context);
    // Stops on ready, on a failed or terminated state, or at the deadline.
    while (state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && !c->timedOut) {
        pa_threaded_mainloop_wait(c->loop);
        state = pa_context_get_state(c->context);
    }
    api->time_free(timeout);
    if (state != PA_CONTEXT_READY) {
        pa_threaded_mainloop_unlock(c->loop);
        return false;  // the connection's destructor stops the loop
    }
    // The first tick comes one period after the connection is ready.
    c->timer = pa_context_rttime_new(c->context, pa_rtclock_now() + c->period, onTick, c.get());
    pa_threaded_mainloop_unlock(c->loop);
    if (!c->timer) return false;
    connection_ = std::move(c);
    return true;
}

// Holds the loop lock throughout. One deadline bounds both the listing and the kills.
bool ServerLatencyWatch::endOurStreams(int timeoutMs) {
    Connection* c = connection_.get();
    if (!c) return false;
    pa_threaded_mainloop_lock(c->loop);
    if (pa_context_get_state(c->context) != PA_CONTEXT_READY) {
        pa_threaded_mainloop_unlock(c->loop);
        return false;
    }
    struct timeval deadline;
    pa_gettimeofday(&deadline);
    pa_timeval_add(&deadline, static_cast<pa_usec_t>(std::max(1, timeoutMs)) * PA_USEC_PER_MSEC);
    // Start's connect timeout may have left this set.
    c->timedOut = false;
    pa_time_event* timeout = c->api->time_new(c->api, &deadline, onWaitOver, c);
    c->ours.clear();
    c->listed = false;
    // If the listing request fails, nothing is killed, and the call still returns true.
    if (pa_operation* op = pa_context_get_sink_input_info_list(c->context, onListOurs, c)) {
        pa_operation_unref(op);
        while (!c->listed && !c->timedOut) pa_threaded_mainloop_wait(c->loop);
    }
    // Counts only the kills actually sent, so the wait never waits on a request that did not go
    // out.
    c->ending = 0;
    for (uint32_t index : c->ours) {
        if (pa_operation* op = pa_context_kill_sink_input(c->context, index, onEnded, c)) {
            pa_operation_unref(op);
            ++c->ending;
        }
    }
    while (c->ending > 0 && !c->timedOut) pa_threaded_mainloop_wait(c->loop);
    c->api->time_free(timeout);
    pa_threaded_mainloop_unlock(c->loop);
    return true;
}

// Destroying the connection stops the loop thread, and with it every further report.
void ServerLatencyWatch::stop() { connection_.reset(); }

// The helper waits up to graceMs for done. The predicate covers a notify sent before it waits.
// With graceMs 0 and work unfinished, rescue runs at once. join makes sure rescue has returned
// before rescued is read.
bool runWithRescue(const std::function<void()>& work, const std::function<void()>& rescue, int graceMs) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool rescued = false;
    std::thread helper([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, std::chrono::milliseconds(graceMs), [&] { return done; })) return;
        rescued = true;
        lock.unlock();
        if (rescue) rescue();
    });
    if (work) work();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_one();
    helper.join();
    return rescued;
}

}  // namespace platform::detail
