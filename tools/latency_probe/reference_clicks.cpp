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

#include "probe_stream.h"
#include "recording.h"

namespace probe {

struct ReferenceClicks::Impl {
    ProbeStream pw;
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
    const bool timed = pw_stream_get_time_n(m->pw.stream, &t, sizeof t) == 0 && t.rate.denom != 0 && t.now > 0;
    pw_buffer* b = pw_stream_dequeue_buffer(m->pw.stream);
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
    pw_stream_queue_buffer(m->pw.stream, b);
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
    const std::string latency = std::to_string(periodFrames) + "/" + std::to_string(kRecordRate);
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                             PW_KEY_TARGET_OBJECT, sink.c_str(), PW_KEY_NODE_LATENCY,
                                             latency.c_str(), nullptr);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = kRecordRate;
    info.channels = kChannels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const bool ok = startProbeStream(impl_->pw, "probe reference", "latency probe reference clicks", props, onProcess,
                                     impl_, PW_DIRECTION_OUTPUT, info);
    if (!ok) stop();
    return ok;
}

void ReferenceClicks::stop() {
    if (!impl_) return;
    endProbeStream(impl_->pw);
    delete impl_;
    impl_ = nullptr;
}

}  // namespace probe
