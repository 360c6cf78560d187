#include "platform/detail/audio_mixer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace platform::detail {

namespace {

constexpr FramePosition kFractionMask = (FramePosition{1} << kFractionBits) - 1;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

FramePosition lengthOf(const PcmData& pcm) {
    return static_cast<FramePosition>(static_cast<uint64_t>(pcm.frames) << kFractionBits);
}

// One sample of each stored width, scaled to [-1, 1).
enum class SampleKind { U8, S16, S24, S32, F32, Other };

SampleKind kindOf(const WaveFormat& f) {
    if (f.formatTag == 3 && f.bitsPerSample == 32) return SampleKind::F32;
    if (f.formatTag != 1) return SampleKind::Other;
    switch (f.bitsPerSample) {
    case 8: return SampleKind::U8;
    case 16: return SampleKind::S16;
    case 24: return SampleKind::S24;
    case 32: return SampleKind::S32;
    default: return SampleKind::Other;
    }
}

template <SampleKind K>
inline float readSample(const uint8_t* p) {
    if constexpr (K == SampleKind::U8) {
        return (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
    } else if constexpr (K == SampleKind::S16) {
        const int16_t s = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
        return s * (1.0f / 32768.0f);
    } else if constexpr (K == SampleKind::S24) {
        const int32_t s = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                               (static_cast<uint32_t>(p[2]) << 24)) >>
                          8;
        return s * (1.0f / 8388608.0f);
    } else if constexpr (K == SampleKind::S32) {
        const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                               (static_cast<uint32_t>(p[2]) << 16) |
                                               (static_cast<uint32_t>(p[3]) << 24));
        return static_cast<float>(s * (1.0 / 2147483648.0));
    } else {
        float f;
        std::memcpy(&f, p, sizeof f);
        // A stored NaN or infinity would poison the whole mix.
        if (!(f >= -1.0f)) return -1.0f;
        if (!(f <= 1.0f)) return 1.0f;
        return f;
    }
}

// Renders up to `frames` frames of one voice with linear interpolation
// between neighbouring source frames; returns the frames rendered (fewer
// when a voice that does not loop reaches its end).
template <SampleKind K>
int mixFrames(const PcmData& pcm, FramePosition& position, FramePosition step, bool loop, float gain,
              float* out, int frames, bool& ended) {
    const uint8_t* data = pcm.bytes.data();
    const uint64_t total = static_cast<uint64_t>(pcm.frames);
    const std::size_t block = pcm.format.blockAlign;
    const std::size_t sampleBytes = pcm.format.bitsPerSample / 8u;
    const bool stereo = pcm.format.channels >= 2;
    const FramePosition length = lengthOf(pcm);
    ended = false;
    int i = 0;
    while (i < frames) {
        const uint64_t index = position >> kFractionBits;
        const float frac = static_cast<float>(position & kFractionMask) * kFractionScale;
        uint64_t next = index + 1;
        if (next >= total) next = loop ? 0 : index;
        const uint8_t* a = data + index * block;
        const uint8_t* b = data + next * block;
        const float l0 = readSample<K>(a);
        const float l1 = readSample<K>(b);
        const float left = l0 + (l1 - l0) * frac;
        float right = left;
        if (stereo) {
            const float r0 = readSample<K>(a + sampleBytes);
            const float r1 = readSample<K>(b + sampleBytes);
            right = r0 + (r1 - r0) * frac;
        }
        out[2 * i] += left * gain;
        out[2 * i + 1] += right * gain;
        ++i;
        position += step;
        if (position >= length) {
            if (!loop) {
                ended = true;
                break;
            }
            position %= length;
        }
    }
    return i;
}

}  // namespace

void Mixer::reset(int outputRate, int bufferFrames) {
    std::lock_guard<std::mutex> lock(mutex_);
    outputRate_ = outputRate > 0 ? outputRate : 48000;
    bufferFrames_ = std::max(0, bufferFrames);
    for (Voice& v : voices_) {
        const uint32_t serial = v.serial + 1;
        v = Voice{};
        v.serial = serial;
    }
    renderCount_ = 0;
    outputFrames_ = 0;
    heardOutput_ = 0;
    heldAfterRender_ = 0.0;
    lastRenderFrames_ = 0;
    deviceLeft_ = false;
    leftBacklog_ = 0.0;
    lastRenderEnd_ = now();
    serverSampleCount_ = 0;
    serverSampleNext_ = 0;
    serverExtra_ = 0.0;
    // A reset only happens with no render running (the device is closed or
    // not yet open), so everything retired can go.
    retired_.clear();
}

void Mixer::setTimeSource(TimeSource source) {
    std::lock_guard<std::mutex> lock(mutex_);
    timeSource_ = std::move(source);
    lastRenderEnd_ = now();
}

double Mixer::now() const {
    if (timeSource_) return timeSource_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Mixer::noteServerHeld(double heldFrames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!(heldFrames >= 0.0) || deviceLeft_) return;
    serverSamples_[serverSampleNext_] = heldFrames;
    serverSampleNext_ = (serverSampleNext_ + 1) % kServerSamples;
    serverSampleCount_ = std::min(serverSampleCount_ + 1, kServerSamples);
    std::array<double, kServerSamples> sorted{};
    const int n = serverSampleCount_;
    std::copy(serverSamples_, serverSamples_ + n, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + n);
    // A server still setting a stream up may answer with what it will never
    // hold (a sink just made said two seconds, falling fast); only answers
    // that agree are believed, and until they do the share stays as it was.
    const int from = n / 4;
    const int to = n - n / 4;
    if (n < kServerSamplesToTrust || sorted[static_cast<std::size_t>(to - 1)] - sorted[static_cast<std::size_t>(from)] >
                                         kSteadySeconds * outputRate_) {
        return;
    }
    // The mean of the middle half: steadier than any one answer, deaf to the
    // odd wild one.
    double sum = 0.0;
    for (int i = from; i < to; ++i) sum += sorted[static_cast<std::size_t>(i)];
    serverExtra_ = std::max(0.0, sum / (to - from));
}

void Mixer::forgetServerHeld() {
    std::lock_guard<std::mutex> lock(mutex_);
    serverSampleCount_ = 0;
    serverSampleNext_ = 0;
    serverExtra_ = 0.0;
}

double Mixer::serverExtraFrames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return serverExtra_;
}

uint64_t Mixer::renderCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return renderCount_;
}

int Mixer::lastRenderFrames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRenderFrames_;
}

bool Mixer::owns(VoiceRef ref) const {
    return ref.slot >= 0 && ref.slot < kMaxVoices && voices_[ref.slot].serial == ref.serial &&
           voices_[ref.slot].pcm != nullptr;
}

bool Mixer::start(const PcmData* pcm, FramePosition start, float gain, bool loop, VoiceRef reuse,
                  VoiceRef* started) {
    if (!pcm || pcm->frames <= 0 || kindOf(pcm->format) == SampleKind::Other || pcm->format.samplesPerSecond == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    int slot = -1;
    if (owns(reuse)) {
        slot = reuse.slot;
    } else {
        // Round robin over free slots, so a finished voice keeps its last
        // state for a while and its owner can still read where it ended.
        for (int k = 0; k < kMaxVoices; ++k) {
            const int s = (nextSlot_ + k) % kMaxVoices;
            if (!voices_[s].active) {
                slot = s;
                break;
            }
        }
        if (slot < 0) return false;
        nextSlot_ = (slot + 1) % kMaxVoices;
    }
    Voice& v = voices_[slot];
    const FramePosition length = lengthOf(*pcm);
    v.pcm = pcm;
    v.position = start < length ? start : 0;
    v.startPosition = v.position;
    v.step = (static_cast<FramePosition>(pcm->format.samplesPerSecond) << kFractionBits) /
             static_cast<FramePosition>(outputRate_);
    if (v.step == 0) v.step = 1;
    v.rendered = 0;
    v.begun = false;
    v.firstOutput = 0;
    v.gain = gain;
    v.loop = loop;
    v.active = true;
    ++v.serial;
    if (started) *started = {slot, v.serial};
    return true;
}

double Mixer::backlogFramesLocked(double at) const {
    if (deviceLeft_) return leftBacklog_;
    if (bufferFrames_ <= 0) return 0.0;
    const double played = (at - lastRenderEnd_) * outputRate_;
    return std::max(0.0, heldAfterRender_ - played);
}

void Mixer::rejoinDevice() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!deviceLeft_) return;
    deviceLeft_ = false;
    // Until the device's next render says what it holds, the listener stays
    // as far behind as while it was left, and moves on from there.
    heldAfterRender_ = leftBacklog_;
    lastRenderEnd_ = now();
    leftBacklog_ = 0.0;
}

void Mixer::leaveDevice() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (deviceLeft_) return;
    // What the device held was never heard and never will be: the listener
    // stays that far behind the rendered count.
    leftBacklog_ = backlogFramesLocked(now()) + serverExtra_;
    deviceLeft_ = true;
    serverExtra_ = 0.0;
}

uint64_t Mixer::heardOutputLocked() {
    const double behind = backlogFramesLocked(now()) + serverExtra_;
    // Seconds in a double do not hold whole frames exactly; a millionth of a
    // frame of rounding must not cost a whole frame.
    const double heard = static_cast<double>(outputFrames_) - behind + 1e-6;
    const uint64_t frame = heard > 0.0 ? static_cast<uint64_t>(heard) : 0;
    // A new answer of the server, or a render that came early, may put the
    // estimate a little behind an earlier one; the listener never goes back.
    heardOutput_ = std::max(heardOutput_, frame);
    return heardOutput_;
}

bool Mixer::heardPosition(VoiceRef ref, FramePosition* heard) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!owns(ref)) return false;
    const Voice& v = voices_[ref.slot];
    const uint64_t listener = heardOutputLocked();
    uint64_t heardFrames = 0;
    if (v.begun && listener > v.firstOutput) heardFrames = std::min(listener - v.firstOutput, v.rendered);
    const bool heardToTheEnd = v.begun && !v.active && !v.loop && heardFrames >= v.rendered;
    // The position is a pure function of the output frames since the start,
    // so it can be taken back by what is still unheard exactly.
    const unsigned __int128 raw =
        static_cast<unsigned __int128>(v.startPosition) + static_cast<unsigned __int128>(heardFrames) * v.step;
    const FramePosition length = lengthOf(*v.pcm);
    FramePosition pos;
    if (v.loop) {
        pos = static_cast<FramePosition>(raw % length);
    } else {
        pos = heardToTheEnd || raw >= length ? 0 : static_cast<FramePosition>(raw);
    }
    if (heard) *heard = pos;
    return true;
}

bool Mixer::stop(VoiceRef ref, FramePosition* heard) {
    FramePosition pos = 0;
    if (!heardPosition(ref, &pos)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!owns(ref)) return false;
    Voice& v = voices_[ref.slot];
    v.active = false;
    v.pcm = nullptr;
    ++v.serial;
    if (heard) *heard = pos;
    return true;
}

bool Mixer::isActive(VoiceRef ref) {
    std::lock_guard<std::mutex> lock(mutex_);
    return owns(ref) && voices_[ref.slot].active;
}

bool Mixer::anyActive() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Voice& v : voices_) {
        if (v.active) return true;
    }
    return false;
}

void Mixer::setGain(VoiceRef ref, float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (owns(ref)) voices_[ref.slot].gain = gain;
}

void Mixer::retire(std::shared_ptr<const PcmData> pcm) {
    if (!pcm) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (rendering_) {
        retired_.push_back({std::move(pcm), renderCount_});
        return;
    }
    lock.unlock();
    pcm.reset();  // freed here, outside the lock
}

void Mixer::collectRetired() {
    std::vector<std::shared_ptr<const PcmData>> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (retired_.empty()) return;
        // A render that was running when the PCM was retired has finished
        // once the count has moved on.
        auto it = std::partition(retired_.begin(), retired_.end(), [&](const Retired& r) {
            return r.renderCount == renderCount_ && rendering_;
        });
        for (auto j = it; j != retired_.end(); ++j) done.push_back(std::move(j->pcm));
        retired_.erase(it, retired_.end());
    }
    // `done` frees outside the lock.
}

void Mixer::mixOne(Voice& v, float* out, int frames) {
    bool ended = false;
    int n = 0;
    const PcmData& pcm = *v.pcm;
    switch (kindOf(pcm.format)) {
    case SampleKind::U8: n = mixFrames<SampleKind::U8>(pcm, v.position, v.step, v.loop, v.gain, out, frames, ended); break;
    case SampleKind::S16: n = mixFrames<SampleKind::S16>(pcm, v.position, v.step, v.loop, v.gain, out, frames, ended); break;
    case SampleKind::S24: n = mixFrames<SampleKind::S24>(pcm, v.position, v.step, v.loop, v.gain, out, frames, ended); break;
    case SampleKind::S32: n = mixFrames<SampleKind::S32>(pcm, v.position, v.step, v.loop, v.gain, out, frames, ended); break;
    case SampleKind::F32: n = mixFrames<SampleKind::F32>(pcm, v.position, v.step, v.loop, v.gain, out, frames, ended); break;
    case SampleKind::Other: ended = true; break;
    }
    v.rendered += static_cast<uint64_t>(n);
    if (ended) v.active = false;
}

void Mixer::render(float* out, int frames, double heldFrames) {
    if (!out || frames <= 0) return;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (deviceLeft_) {
            // The caller's cleared buffer stays silent; the count still
            // tells that the device takes sound again.
            ++renderCount_;
            return;
        }
        for (int s = 0; s < kMaxVoices; ++s) {
            if (voices_[s].active) {
                workSlots_[count] = s;
                work_[count] = voices_[s];
                ++count;
            }
        }
        rendering_ = true;
        for (int k = 0; k < count; ++k) {
            if (!work_[k].begun) {
                work_[k].begun = true;
                work_[k].firstOutput = outputFrames_;
            }
        }
    }
    for (int k = 0; k < count; ++k) {
        // A gain of 0 still advances, so a muted song keeps its place.
        mixOne(work_[k], out, frames);
    }
    for (int i = 0; i < frames * kChannels; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (int k = 0; k < count; ++k) {
        Voice& v = voices_[workSlots_[k]];
        // The game's thread may have stopped or restarted the voice while we
        // mixed; its change wins.
        if (v.serial != work_[k].serial || !v.active) continue;
        v.position = work_[k].position;
        v.rendered = work_[k].rendered;
        v.active = work_[k].active;
        v.begun = true;
        v.firstOutput = work_[k].firstOutput;
    }
    rendering_ = false;
    ++renderCount_;
    outputFrames_ += static_cast<uint64_t>(frames);
    heldAfterRender_ = heldFrames >= 0.0 ? heldFrames : static_cast<double>(frames);
    lastRenderFrames_ = frames;
    lastRenderEnd_ = now();
}

void Mixer::skip(uint64_t frames) {
    if (frames == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_) {
        if (!v.active) continue;
        if (!v.begun) {
            v.begun = true;
            v.firstOutput = outputFrames_;
        }
        const FramePosition length = lengthOf(*v.pcm);
        const unsigned __int128 raw =
            static_cast<unsigned __int128>(v.position) + static_cast<unsigned __int128>(frames) * v.step;
        if (raw >= length) {
            if (!v.loop) {
                // Count only the frames it really played before its end.
                const FramePosition remaining = length - v.position;
                v.rendered += (remaining + v.step - 1) / v.step;
                v.position = length;
                v.active = false;
                continue;
            }
            v.position = static_cast<FramePosition>(raw % length);
        } else {
            v.position = static_cast<FramePosition>(raw);
        }
        v.rendered += frames;
    }
    outputFrames_ += frames;
}

}  // namespace platform::detail
