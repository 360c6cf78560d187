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
    int64_t recorded = 0;
    int64_t quietSince = -1;
    int lastPeriod = 0;  // frames of the latest block

    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        blocks.clear();
        onsets.clear();
    }

    // `x` null stands for a hole of silence. `at`, when not negative, is the
    // index of the block's first frame on the recorder's own clock, which
    // skips what the recorder missed; otherwise the blocks follow each other.
    void add(const float* x, int64_t frames, double arrived, double played, int64_t at = -1) {
        std::lock_guard<std::mutex> lock(mutex);
        if (at >= 0) {
            if (at != recorded) quietSince = -1;  // a gap: no click starts at its edge
            recorded = at;
        }
        blocks.push_back({recorded, frames, arrived, played});
        lastPeriod = static_cast<int>(frames);
        for (int64_t i = 0; x && i < frames; ++i) {
            const int64_t n = recorded + i;
            if (std::fabs(x[i]) >= kClickLevel) {
                // A click starts after at least 100 ms of quiet.
                if (quietSince >= 0 && n - quietSince > kRecordRate / 10) onsets.push_back(n);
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

}  // namespace probe
