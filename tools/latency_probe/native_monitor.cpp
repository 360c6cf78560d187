// A sink's monitor recorded through PipeWire's own capture stream. Every
// block is placed and timed from the stream's report of its graph cycle: its
// position on the graph's clock, and the cycle's start less the delay that
// the stream says its first frame travelled from the sink.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <time.h>

#include <chrono>
#include <string>

#include "recording.h"

namespace probe {

struct NativeMonitor::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    Recording* into = nullptr;
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
};

namespace {

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void onProcess(void* user) {
    auto* m = static_cast<NativeMonitor::Impl*>(user);
    const double arrived = monotonicSeconds();
    pw_time t{};
    const bool timed = pw_stream_get_time_n(m->stream, &t, sizeof t) == 0 && t.rate.denom != 0 && t.now > 0;
    pw_buffer* b = pw_stream_dequeue_buffer(m->stream);
    if (!b) return;
    const spa_data& d = b->buffer->datas[0];
    const int64_t frames = d.chunk ? d.chunk->size / sizeof(float) : 0;
    double played = arrived;
    if (timed) {
        const double delay = static_cast<double>(t.delay) * t.rate.num / t.rate.denom;
        played = static_cast<double>(t.now) * 1e-9 - delay - static_cast<double>(t.buffered) / kRecordRate;
    }
    if (frames > 0) {
        const auto* x = d.data ? reinterpret_cast<const float*>(static_cast<const uint8_t*>(d.data) + d.chunk->offset)
                               : nullptr;
        // The graph's position counts the sink's frames, cycles we missed
        // included; it has already moved past the cycle's own block, so the
        // blocks abut when the graph changes its period.
        const int64_t at = timed ? static_cast<int64_t>(t.ticks) - frames : -1;
        m->into->add(x, frames, arrived, played, at);
    }
    pw_stream_queue_buffer(m->stream, b);
}

void onState(void* user, pw_stream_state, pw_stream_state state, const char*) {
    auto* m = static_cast<NativeMonitor::Impl*>(user);
    m->state = state;
    pw_thread_loop_signal(m->loop, false);
}

}  // namespace

NativeMonitor::NativeMonitor() = default;

NativeMonitor::~NativeMonitor() { stop(); }

bool NativeMonitor::start(const std::string& sink, int periodFrames, Recording* into) {
    stop();
    pw_init(nullptr, nullptr);
    impl_ = new Impl;
    impl_->into = into;
    impl_->loop = pw_thread_loop_new("probe monitor", nullptr);
    impl_->context = pw_context_new(pw_thread_loop_get_loop(impl_->loop), nullptr, 0);
    pw_thread_loop_start(impl_->loop);
    pw_thread_loop_lock(impl_->loop);
    impl_->core = pw_context_connect(impl_->context, nullptr, 0);
    bool ok = false;
    if (impl_->core) {
        const std::string latency = std::to_string(periodFrames) + "/" + std::to_string(kRecordRate);
        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                 PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT,
                                                 sink.c_str(), PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
        impl_->stream = pw_stream_new(impl_->core, "latency probe native monitor", props);
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = onState;
            e.process = onProcess;
            return e;
        }();
        pw_stream_add_listener(impl_->stream, &impl_->listener, &events, impl_);
        uint8_t podBytes[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBytes, sizeof podBytes);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = kRecordRate;
        info.channels = 1;
        info.position[0] = SPA_AUDIO_CHANNEL_MONO;
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(impl_->stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) == 0) {
            timespec deadline{};
            pw_thread_loop_get_time(impl_->loop, &deadline, 3 * SPA_NSEC_PER_SEC);
            while (impl_->state != PW_STREAM_STATE_STREAMING && impl_->state != PW_STREAM_STATE_ERROR) {
                if (pw_thread_loop_timed_wait_full(impl_->loop, &deadline) != 0) break;
            }
            ok = impl_->state == PW_STREAM_STATE_STREAMING;
        }
    }
    pw_thread_loop_unlock(impl_->loop);
    if (!ok) stop();
    return ok;
}

void NativeMonitor::stop() {
    if (!impl_) return;
    pw_thread_loop_stop(impl_->loop);
    if (impl_->stream) {
        spa_hook_remove(&impl_->listener);
        pw_stream_destroy(impl_->stream);
    }
    if (impl_->core) pw_core_disconnect(impl_->core);
    if (impl_->context) pw_context_destroy(impl_->context);
    pw_thread_loop_destroy(impl_->loop);
    delete impl_;
    impl_ = nullptr;
}

}  // namespace probe
