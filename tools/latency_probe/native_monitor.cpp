// A sink's monitor recorded through PipeWire's own capture stream. Every
// block is placed and timed from the stream's report of its graph cycle: its
// position on the graph's clock, and the cycle's start less the delay that
// the stream says its first frame travelled from the sink.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <time.h>

#include <chrono>
#include <string>

#include "probe_stream.h"
#include "recording.h"

namespace probe {

struct NativeMonitor::Impl {
    ProbeStream pw;
    Recording* into = nullptr;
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
    const bool timed = pw_stream_get_time_n(m->pw.stream, &t, sizeof t) == 0 && t.rate.denom != 0 && t.now > 0;
    pw_buffer* b = pw_stream_dequeue_buffer(m->pw.stream);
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
    pw_stream_queue_buffer(m->pw.stream, b);
}

}  // namespace

NativeMonitor::NativeMonitor() = default;

NativeMonitor::~NativeMonitor() { stop(); }

bool NativeMonitor::start(const std::string& sink, int periodFrames, Recording* into) {
    stop();
    pw_init(nullptr, nullptr);
    impl_ = new Impl;
    impl_->into = into;
    const std::string latency = std::to_string(periodFrames) + "/" + std::to_string(kRecordRate);
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT, sink.c_str(),
                                             PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = kRecordRate;
    info.channels = 1;
    info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    const bool ok = startProbeStream(impl_->pw, "probe monitor", "latency probe native monitor", props, onProcess,
                                     impl_, PW_DIRECTION_INPUT, info);
    if (!ok) stop();
    return ok;
}

void NativeMonitor::stop() {
    if (!impl_) return;
    endProbeStream(impl_->pw);
    delete impl_;
    impl_ = nullptr;
}

}  // namespace probe
