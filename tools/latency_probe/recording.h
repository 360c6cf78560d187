// What a recorder of a sink's monitor keeps: the blocks it got, each timed
// by the recording stream's own clock, and the clicks found in them. Filled
// on the recorder's thread, read by the probe once a run is over.
#pragma once

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace probe {

constexpr int kRecordRate = 48000;
constexpr double kClickLevel = 0.25;  // the monitor sees a click above this

struct Block {
    int64_t first;   // index of its first frame in the whole recording
    int64_t frames;
    double arrived;  // when it reached us
    double played;   // when its first frame left the sink, by the stream's timing
};

struct Recording {
    std::mutex mutex;
    std::vector<Block> blocks;
    std::vector<int64_t> onsets;  // frame indices of the clicks
    std::vector<bool> onsetDown;  // whether each click began downwards
    int64_t recorded = 0;
    int64_t quietSince = -1;
    int lastPeriod = 0;  // frames of the latest block
    int gaps = 0;        // blocks that did not follow on from the one before
    int64_t pendingJump = 0;  // a jump of the recorder's clock not yet confirmed

    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        blocks.clear();
        onsets.clear();
        onsetDown.clear();
        gaps = 0;
        pendingJump = 0;
    }

    // `x` null stands for a hole of silence. `at`, when not negative, is the
    // index of the block's first frame on the recorder's own clock, which
    // skips what the recorder missed; otherwise the blocks follow each other.
    void add(const float* x, int64_t frames, double arrived, double played, int64_t at = -1) {
        std::lock_guard<std::mutex> lock(mutex);
        if (at >= 0) {
            const int64_t jump = at - recorded;
            if (jump == 0) {
                pendingJump = 0;
            } else if (jump != pendingJump && jump >= -frames && jump <= frames) {
                // A report a block off, once, is the report running late or
                // early (at a small period the recorder's cycle can read the
                // next cycle's position): the frames follow on. Only a jump
                // that the next block confirms is a gap.
                pendingJump = jump;
            } else {
                quietSince = -1;  // a gap: no click starts at its edge
                ++gaps;
                recorded = at;
                pendingJump = 0;
            }
        }
        blocks.push_back({recorded, frames, arrived, played});
        lastPeriod = static_cast<int>(frames);
        for (int64_t i = 0; x && i < frames; ++i) {
            const int64_t n = recorded + i;
            if (std::fabs(x[i]) >= kClickLevel) {
                // A click starts after at least 100 ms of quiet.
                if (quietSince >= 0 && n - quietSince > kRecordRate / 10) {
                    onsets.push_back(n);
                    onsetDown.push_back(x[i] < 0.0f);
                }
                quietSince = -1;
            } else if (quietSince < 0) {
                quietSince = n;
            }
        }
        recorded += frames;
    }
};

// Records the monitor of `sink` through PipeWire's own stream, asking for
// blocks of `periodFrames` (so it does not shrink the graph's period), each
// timed by the stream's own report of the graph cycle.
class NativeMonitor {
public:
    NativeMonitor();
    ~NativeMonitor();
    bool start(const std::string& sink, int periodFrames, Recording* into);
    void stop();

    struct Impl;

private:
    Impl* impl_ = nullptr;
};

// A click of the probe's own reference stream: when the stream's report said
// its first frame is presented, and the graph's period in that cycle.
struct ReferenceClick {
    double presented;
    int period;
};

// The reference clicks come every half second of the monotonic clock, a
// quarter second off the game's (which the probe starts on the half
// second), so that the two never run into each other in the monitor; they
// begin downwards where the game's begin upwards, so that a recording whose
// timing slipped cannot take one for the other.
constexpr double kReferenceEvery = 0.5;
constexpr double kReferencePhase = 0.25;
constexpr int kReferenceClickFrames = 96;
constexpr float kReferenceLevel = 0.6f;

// Plays the reference clicks into `sink` through a plain PipeWire stream,
// asking for `periodFrames` a cycle (as the game does, so the graph's period
// is the game's), and keeps when each was presented.
class ReferenceClicks {
public:
    ReferenceClicks();
    ~ReferenceClicks();
    bool start(const std::string& sink, int periodFrames);
    void stop();
    std::vector<ReferenceClick> clicks();
    void clear();
    void note(double presented, int period);  // the stream's thread

    struct Impl;

private:
    Impl* impl_ = nullptr;
    std::mutex mutex_;
    std::vector<ReferenceClick> clicks_;
};

}  // namespace probe
