// The playback stream on a PipeWire daemon. PipeWire's own loop thread runs
// the connection; the graph's data thread calls our process step, which
// renders one period of the mixer into the stream's buffer. Nothing of ours
// runs besides: no thread, no polling.
#include "platform/detail/audio_pipewire.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/result.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/detail/audio_mixer.h"

namespace platform::detail {

struct PipeWireOutput::Connection {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};
    Mixer* mixer = nullptr;
    int rate = 48000;
    int periodFrames = 512;
    std::atomic<int> lastPeriod{0};
    // Set on the loop thread, read under the loop's lock.
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    bool coreFailed = false;

    ~Connection() {
        if (!loop) return;
        // Stopping the loop first: nothing of ours runs while the rest goes.
        pw_thread_loop_stop(loop);
        if (stream) {
            spa_hook_remove(&streamListener);
            pw_stream_destroy(stream);
        }
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
        }
        if (context) pw_context_destroy(context);
        pw_thread_loop_destroy(loop);
    }
};

namespace {

using Connection = PipeWireOutput::Connection;

constexpr int kChannels = Mixer::kChannels;
constexpr uint32_t kStride = sizeof(float) * kChannels;

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Reads the stream's report of the cycle now running; false without one.
bool cycleTime(const Connection& c, PipeWireCycleTime* out) {
    pw_time t{};
    if (pw_stream_get_time_n(c.stream, &t, sizeof t) < 0 || t.rate.denom == 0) return false;
    out->nowNs = t.now;
    out->delay = t.delay;
    out->rateNum = t.rate.num;
    out->rateDenom = t.rate.denom;
    out->queued = t.queued;
    out->buffered = t.buffered;
    return true;
}

void onProcess(void* user) {
    auto* c = static_cast<Connection*>(user);
    // Read before our buffer is queued, so that `queued` counts only what
    // lies ahead of it.
    PipeWireCycleTime t;
    const bool timed = cycleTime(*c, &t);
    pw_buffer* b = pw_stream_dequeue_buffer(c->stream);
    if (!b) return;
    spa_data& d = b->buffer->datas[0];
    uint32_t frames = 0;
    if (d.data && d.maxsize >= kStride) {
        frames = d.maxsize / kStride;
        if (b->requested > 0) frames = std::min<uint32_t>(frames, static_cast<uint32_t>(b->requested));
        auto* out = static_cast<float*>(d.data);
        std::memset(out, 0, static_cast<std::size_t>(frames) * kStride);
        const double held =
            timed ? pipeWireHeldFrames(t, c->rate, static_cast<int>(frames), monotonicSeconds()) : -1.0;
        c->mixer->render(out, static_cast<int>(frames), held);
        c->lastPeriod.store(static_cast<int>(frames), std::memory_order_relaxed);
    }
    d.chunk->offset = 0;
    d.chunk->stride = kStride;
    d.chunk->size = frames * kStride;
    // In frames, so that the stream's `queued` counts frames.
    b->size = frames;
    pw_stream_queue_buffer(c->stream, b);
}

void onStreamState(void* user, pw_stream_state, pw_stream_state state, const char*) {
    auto* c = static_cast<Connection*>(user);
    c->state = state;
    pw_thread_loop_signal(c->loop, false);
}

void onCoreError(void* user, uint32_t id, int, int res, const char*) {
    auto* c = static_cast<Connection*>(user);
    // The daemon went away (or refused us): the stream will play no more.
    if (id == PW_ID_CORE || res == -EPIPE) c->coreFailed = true;
    pw_thread_loop_signal(c->loop, false);
}

pw_stream_events streamEvents() {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStreamState;
    e.process = onProcess;
    return e;
}

pw_core_events coreEvents() {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = onCoreError;
    return e;
}

const pw_stream_events kStreamEvents = streamEvents();
const pw_core_events kCoreEvents = coreEvents();

// Builds and connects the stream; the loop is locked.
bool connectStream(Connection& c) {
    const std::string latency = std::to_string(c.periodFrames) + "/" + std::to_string(c.rate);
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                             PW_KEY_MEDIA_ROLE, "Game", PW_KEY_NODE_LATENCY, latency.c_str(),
                                             nullptr);
    if (!props) return false;
    c.stream = pw_stream_new(c.core, "game sound", props);  // takes the properties
    if (!c.stream) return false;
    pw_stream_add_listener(c.stream, &c.streamListener, &kStreamEvents, &c);

    uint8_t podBytes[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(podBytes, sizeof podBytes);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = static_cast<uint32_t>(c.rate);
    info.channels = kChannels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // The process step runs on the graph's data thread, inside the cycle, so
    // what it renders is heard in this cycle and not one later.
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS);
    return pw_stream_connect(c.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
}

}  // namespace

// Our stream is a follower in the graph: the graph runs it before the node
// that drives the cycle (the sink), and the sink, running last, takes what we
// made in this cycle at the end of this same cycle. A sound card's sink puts
// it behind what it already buffers, and says how much that is as the
// report's delay; a sink without a card (a null sink) buffers nothing and
// says 0. So our first frame of the cycle is heard after the delay, our own
// queued buffers and the resampler's store, counted from the cycle's start,
// and no graph period lies in between.
//
// A recorder of the sink's monitor is a follower too, so in each cycle it
// reads what the sink wrote at the end of the cycle before: the monitor hears
// everything one cycle late. A cursor checked against the monitor alone would
// seem one period early; the latency probe measures that lag instead of
// building it into the cursor.
double pipeWireHeldFrames(const PipeWireCycleTime& t, int rate, int frames, double nowSeconds) {
    double held = static_cast<double>(frames) + static_cast<double>(t.queued) + static_cast<double>(t.buffered);
    if (t.rateDenom != 0) {
        const double delaySeconds = static_cast<double>(t.delay) * t.rateNum / t.rateDenom;
        held += delaySeconds * rate;
    }
    if (t.nowNs > 0) {
        // The process step runs a little after the cycle began; the listener
        // has moved on by that much.
        const double age = nowSeconds - static_cast<double>(t.nowNs) * 1e-9;
        if (age > 0.0 && age < 1.0) held -= age * rate;
    }
    return std::max(0.0, held);
}

PipeWireOutput::PipeWireOutput() = default;

PipeWireOutput::~PipeWireOutput() { close(); }

bool PipeWireOutput::isOpen() const { return connection_ != nullptr; }

int PipeWireOutput::lastPeriodFrames() const {
    return connection_ ? connection_->lastPeriod.load(std::memory_order_relaxed) : 0;
}

void PipeWireOutput::close() { connection_.reset(); }

bool PipeWireOutput::open(Mixer* mixer, int rate, int periodFrames, int timeoutMs) {
    close();
    if (!mixer || rate <= 0 || periodFrames <= 0) return false;
    pw_init(nullptr, nullptr);
    auto c = std::make_unique<Connection>();
    c->mixer = mixer;
    c->rate = rate;
    c->periodFrames = periodFrames;
    c->loop = pw_thread_loop_new("game sound", nullptr);
    if (!c->loop) return false;
    c->context = pw_context_new(pw_thread_loop_get_loop(c->loop), nullptr, 0);
    if (!c->context) return false;
    if (pw_thread_loop_start(c->loop) < 0) return false;

    pw_thread_loop_lock(c->loop);
    // Without a daemon the socket is not there and the connect fails at
    // once; nothing is started on our behalf.
    c->core = pw_context_connect(c->context, nullptr, 0);
    bool playing = false;
    if (c->core) {
        pw_core_add_listener(c->core, &c->coreListener, &kCoreEvents, c.get());
        if (connectStream(*c)) {
            timespec deadline{};
            pw_thread_loop_get_time(c->loop, &deadline, static_cast<int64_t>(std::max(1, timeoutMs)) * SPA_NSEC_PER_MSEC);
            while (c->state != PW_STREAM_STATE_STREAMING && c->state != PW_STREAM_STATE_ERROR && !c->coreFailed) {
                if (pw_thread_loop_timed_wait_full(c->loop, &deadline) != 0) break;  // timed out
            }
            playing = c->state == PW_STREAM_STATE_STREAMING && !c->coreFailed;
        }
    }
    pw_thread_loop_unlock(c->loop);
    if (!playing) return false;  // the connection's destructor undoes it all
    connection_ = std::move(c);
    return true;
}

}  // namespace platform::detail
