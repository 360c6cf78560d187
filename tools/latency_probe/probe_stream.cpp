/*
 * Brings up one PipeWire stream on a thread loop of its own and takes it down again.
 * startProbeStream builds loop, context, core and stream in that order, hooks a shared state
 * listener and a per-stream process listener, connects with one offered format, then blocks until
 * the state callback reports streaming or an error. endProbeStream undoes the same objects in
 * reverse and resets the struct, so it can follow a failed start.
 */
#include "probe_stream.h"

#include <spa/param/audio/format-utils.h>

#include <cstdint>

namespace probe {
namespace {

// Runs on the loop thread with the lock held; it records the state and wakes the timed wait in
// startProbeStream, which then rechecks it.
void onState(void* user, pw_stream_state, pw_stream_state state, const char*) {
    auto* s = static_cast<ProbeStream*>(user);
    s->state = state;
    pw_thread_loop_signal(s->loop, false);
}

}  // namespace

bool startProbeStream(ProbeStream& s, const char* loopName, const char* streamName, pw_properties* props,
                      void (*process)(void* user), void* user, pw_direction direction, const spa_audio_info_raw& info) {
    s.loop = pw_thread_loop_new(loopName, nullptr);
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    pw_thread_loop_start(s.loop);
    // Everything from here to the unlock runs under the loop's lock, so no callback sees the
    // stream half built.
    pw_thread_loop_lock(s.loop);
    s.core = pw_context_connect(s.context, nullptr, 0);
    bool ok = false;
    if (!s.core) {
        // props passes to the callee on every path, so it is freed here when no stream will take
        // it.
        pw_properties_free(props);
    } else {
        s.stream = pw_stream_new(s.core, streamName, props);
        static const pw_stream_events stateEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = onState;
            return e;
        }();
        // Each stream keeps its own table for its own process callback.
        s.processEvents = pw_stream_events{};
        s.processEvents.version = PW_VERSION_STREAM_EVENTS;
        s.processEvents.process = process;
        pw_stream_add_listener(s.stream, &s.stateListener, &stateEvents, &s);
        pw_stream_add_listener(s.stream, &s.processListener, &s.processEvents, user);
        uint8_t podBytes[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBytes, sizeof podBytes);
        spa_audio_info_raw format = info;
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(s.stream, direction, PW_ID_ANY, flags, params, 1) == 0) {
            timespec deadline{};
            // The deadline is absolute; a nonzero return from the wait means it passed, ending the
            // loop with the last state seen.
            pw_thread_loop_get_time(s.loop, &deadline, 3 * SPA_NSEC_PER_SEC);
            while (s.state != PW_STREAM_STATE_STREAMING && s.state != PW_STREAM_STATE_ERROR) {
                if (pw_thread_loop_timed_wait_full(s.loop, &deadline) != 0) break;
            }
            ok = s.state == PW_STREAM_STATE_STREAMING;
        }
    }
    pw_thread_loop_unlock(s.loop);
    // Teardown comes after unlocking because endProbeStream stops the loop's thread.
    if (!ok) endProbeStream(s);
    return ok;
}

void endProbeStream(ProbeStream& s) {
    if (!s.loop) return;
    // Stopping the loop first means no callback runs while the hooks are removed and the stream
    // destroyed.
    pw_thread_loop_stop(s.loop);
    if (s.stream) {
        spa_hook_remove(&s.processListener);
        spa_hook_remove(&s.stateListener);
        pw_stream_destroy(s.stream);
    }
    if (s.core) pw_core_disconnect(s.core);
    if (s.context) pw_context_destroy(s.context);
    pw_thread_loop_destroy(s.loop);
    // The reset leaves loop null, so a second call returns at once.
    s = ProbeStream{};
}

}  // namespace probe
