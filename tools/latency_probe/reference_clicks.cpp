// A plain PipeWire playback stream of the probe's own, playing a click
// whenever the stream's own time report says one of its frames is presented
// at a quarter past a half second of the monotonic clock. Nothing of the
// game's sound code is in it: the report alone places every click, so the
// monitor's lag behind what is presented can be measured with it and taken
// off the game's figures.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "recording.h"

namespace probe {

struct ReferenceClicks::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    ReferenceClicks* owner = nullptr;
    double nextClick = 0.0;  // presentation time of the next click, in seconds
    int clickLeft = 0;       // frames of a click still to write
    int clickDone = 0;
};

namespace {

constexpr int kChannels = 2;
constexpr uint32_t kStride = sizeof(float) * kChannels;

void onProcess(void* user) {
    auto* m = static_cast<ReferenceClicks::Impl*>(user);
    pw_time t{};
    // Read before our buffer is queued, as the game's stream does.
    const bool timed = pw_stream_get_time_n(m->stream, &t, sizeof t) == 0 && t.rate.denom != 0 && t.now > 0;
    pw_buffer* b = pw_stream_dequeue_buffer(m->stream);
    if (!b) return;
    spa_data& d = b->buffer->datas[0];
    uint32_t frames = 0;
    if (d.data && d.maxsize >= kStride) {
        frames = d.maxsize / kStride;
        if (b->requested > 0) frames = std::min<uint32_t>(frames, static_cast<uint32_t>(b->requested));
        auto* out = static_cast<float*>(d.data);
        std::memset(out, 0, static_cast<std::size_t>(frames) * kStride);
        if (timed) {
            // When the buffer's first frame is presented: the cycle's start,
            // then the delay to the device, what we queued before and the
            // resampler's store.
            const double delay = static_cast<double>(t.delay) * t.rate.num / t.rate.denom;
            const double first = static_cast<double>(t.now) * 1e-9 + delay +
                                 static_cast<double>(t.queued + t.buffered) / kRecordRate;
            if (m->nextClick == 0.0) {
                m->nextClick = std::floor(first / kReferenceEvery) * kReferenceEvery + kReferencePhase;
                while (m->nextClick < first + 0.1) m->nextClick += kReferenceEvery;
            }
            uint32_t k = 0;
            while (k < frames) {
                if (m->clickLeft == 0) {
                    const double at = (m->nextClick - first) * kRecordRate;
                    if (at >= frames) break;
                    k = static_cast<uint32_t>(std::max(0.0, std::ceil(at)));
                    if (k >= frames) break;
                    m->owner->note(first + static_cast<double>(k) / kRecordRate, static_cast<int>(frames));
                    m->nextClick += kReferenceEvery;
                    m->clickLeft = kReferenceClickFrames;
                    m->clickDone = 0;
                }
                for (; k < frames && m->clickLeft > 0; ++k, --m->clickLeft, ++m->clickDone) {
                    const float v = (m->clickDone / 12) % 2 == 0 ? -kReferenceLevel : kReferenceLevel;
                    out[2 * k] = v;
                    out[2 * k + 1] = v;
                }
            }
        }
    }
    d.chunk->offset = 0;
    d.chunk->stride = kStride;
    d.chunk->size = frames * kStride;
    b->size = frames;
    pw_stream_queue_buffer(m->stream, b);
}

void onState(void* user, pw_stream_state, pw_stream_state state, const char*) {
    auto* m = static_cast<ReferenceClicks::Impl*>(user);
    m->state = state;
    pw_thread_loop_signal(m->loop, false);
}

}  // namespace

ReferenceClicks::ReferenceClicks() = default;

ReferenceClicks::~ReferenceClicks() { stop(); }

void ReferenceClicks::note(double presented, int period) {
    std::lock_guard<std::mutex> lock(mutex_);
    clicks_.push_back({presented, period});
}

std::vector<ReferenceClick> ReferenceClicks::clicks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return clicks_;
}

void ReferenceClicks::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    clicks_.clear();
}

bool ReferenceClicks::start(const std::string& sink, int periodFrames) {
    stop();
    pw_init(nullptr, nullptr);
    impl_ = new Impl;
    impl_->owner = this;
    impl_->loop = pw_thread_loop_new("probe reference", nullptr);
    impl_->context = pw_context_new(pw_thread_loop_get_loop(impl_->loop), nullptr, 0);
    pw_thread_loop_start(impl_->loop);
    pw_thread_loop_lock(impl_->loop);
    impl_->core = pw_context_connect(impl_->context, nullptr, 0);
    bool ok = false;
    if (impl_->core) {
        const std::string latency = std::to_string(periodFrames) + "/" + std::to_string(kRecordRate);
        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                 PW_KEY_TARGET_OBJECT, sink.c_str(), PW_KEY_NODE_LATENCY,
                                                 latency.c_str(), nullptr);
        impl_->stream = pw_stream_new(impl_->core, "latency probe reference clicks", props);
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
        info.channels = kChannels;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_RT_PROCESS);
        if (pw_stream_connect(impl_->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0) {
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

void ReferenceClicks::stop() {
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
