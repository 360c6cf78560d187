// A PipeWire stream on a thread loop of its own, the way both of the probe's
// own streams (the monitor recorder and the reference clicks) run.
#pragma once

#include <pipewire/pipewire.h>
#include <spa/param/audio/raw.h>

namespace probe {

struct ProbeStream {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook stateListener{};
    spa_hook processListener{};
    pw_stream_events processEvents{};
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
};

// Connects to the daemon, makes the stream with `props` (taken over), calls
// `process` with `user` on the loop's realtime thread every cycle, and waits
// at most 3 s for it to stream in the one format `info`. False, with
// everything ended again, when it does not.
bool startProbeStream(ProbeStream& s, const char* loopName, const char* streamName, pw_properties* props,
                      void (*process)(void* user), void* user, pw_direction direction, const spa_audio_info_raw& info);

// Ends the stream, the connection and the loop; safe on a stream that never
// started.
void endProbeStream(ProbeStream& s);

}  // namespace probe
