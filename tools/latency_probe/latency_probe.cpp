// How far the play cursor runs ahead of what leaves the desktop sound server.
//
// The probe plays a loop with a click every 500 ms through the kit into a
// null sink of its own (made for the run and removed afterwards, or the
// server's default sink where no null sink can be made), records the sink's
// monitor through the pulse protocol, and reads the play cursor every 5 ms.
// For each click, the moment the cursor passed it is set against the moment
// the click came out of the monitor; the difference is the lead. The
// recording asks for blocks of the game's own period, so that it does not
// shrink the graph's period below what the game alone would run at. On
// PipeWire the monitor is timed by the record stream's own frames (the
// server's record latency is off there); on PulseAudio by the record
// latency, as its null sink renders ahead of its clock. Every driver named is
// measured in turn, each through a fresh start of the kit.
//
// On PipeWire the monitor itself is late: its recorder runs in the graph
// before the sink, so each cycle it reads what the sink took the cycle
// before. The probe measures that lag rather than assuming it: a plain
// PipeWire stream of its own plays a click every 500 ms, a quarter second off
// the song's, each placed by nothing but that stream's own time report; how
// long after its presentation the monitor has each one is the monitor's lag,
// taken off the game's leads (per click, from the reference clicks either
// side of it). It prints the lag it found, the lead as the monitor has it
// (uncorrected) and the corrected lead, per device period when the graph's
// period changed during the run.
//
//   latency_probe [--seconds N] [--native] [driver ...]
//
// The driver "default" (the first measured when none is named) lets the game
// choose, as for a player who names none; the others are SDL's drivers. It
// prints, per driver, the period the game's device ran at, the lead of the
// cursor as the game reads it and of the cursor without the server's share
// (what the device alone gives), the lead by the other timing for
// comparison, and how often the cursor stepped back. --native also records
// the monitor through PipeWire's own capture stream, timed by its graph
// cycles, and prints the lead against that recording: the check of the
// pulse-protocol figures on PipeWire.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit.h"
#include "platform/sound.h"
#include "recording.h"

namespace {

constexpr int kSongRate = 48000;
constexpr int kClickEvery = kSongRate / 2;  // 500 ms
constexpr int kClickFrames = 96;            // 2 ms
constexpr int kSongClicks = 8;              // a 4-second loop
// The period the game asks its device for, in frames at 48 kHz.
constexpr int kGamePeriodFrames = 512;
using probe::kRecordRate;
using probe::Recording;
// A sink that has just been made answers wildly for about two seconds, and
// the game believes the server only once its answers agree for a while.
constexpr double kWarmUpSeconds = 3.5;

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the server: a null sink and its monitor, recorded ----

struct Server {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* record = nullptr;
    std::string oldDefaultSink;
    bool onPipeWire = false;  // PipeWire's pulse server rather than the PulseAudio daemon
    std::string sink;
    uint32_t module = PA_INVALID_INDEX;
    bool done = false;  // set by an operation's callback
    Recording recording;  // what the monitor gave, kept by the loop's thread
};

void signalLoop(pa_context*, void* user) { pa_threaded_mainloop_signal(static_cast<Server*>(user)->loop, 0); }

// Runs `op` to its end with the loop locked.
void waitFor(Server& s, pa_operation* op) {
    if (!op) return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(s.loop);
    pa_operation_unref(op);
}

void onServerInfo(pa_context*, const pa_server_info* info, void* user) {
    auto* s = static_cast<Server*>(user);
    if (info && info->default_sink_name) s->oldDefaultSink = info->default_sink_name;
    if (info && info->server_name) s->onPipeWire = std::strstr(info->server_name, "PipeWire") != nullptr;
    pa_threaded_mainloop_signal(s->loop, 0);
}

void onModule(pa_context*, uint32_t index, void* user) {
    auto* s = static_cast<Server*>(user);
    s->module = index;
    pa_threaded_mainloop_signal(s->loop, 0);
}

void onDone(pa_context*, int, void* user) { pa_threaded_mainloop_signal(static_cast<Server*>(user)->loop, 0); }

void onStreamState(pa_stream*, void* user) { pa_threaded_mainloop_signal(static_cast<Server*>(user)->loop, 0); }

// Every block of the monitor, with when it came and when the server's record
// latency says its first frame left the sink (kept only as a comparison:
// PipeWire's pulse server answers it badly). Clicks are kept as frame
// indices; the time of each comes from a clock fitted to all the blocks
// afterwards.
void onRecord(pa_stream* stream, size_t, void* user) {
    auto* s = static_cast<Server*>(user);
    const double now = nowSeconds();
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;
        const auto frames = static_cast<int64_t>(bytes / sizeof(float));
        int64_t first = 0;
        {
            std::lock_guard<std::mutex> lock(s->recording.mutex);
            first = s->recording.recorded;
        }
        pa_usec_t latency = 0;
        int negative = 0;
        double played = now;
        if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
            played = now - (negative ? -1.0 : 1.0) * static_cast<double>(latency) / 1e6;
        }
        (void)first;
        s->recording.add(static_cast<const float*>(data), frames, now, played);  // data is null for a hole
        pa_stream_drop(stream);
    }
}

// When the monitor's frames left the sink, from the blocks of one driver's
// run. By the stream's frames: the monitor carries the sink's frames at the
// sink's rate, so frame n left it n / rate after frame 0; a block reaches us
// no sooner than its first frame has left the sink, and both servers hand a
// monitor block on as soon as the sink has made it, so the block that came
// soonest anchors the count. A recorder that loses frames (a busy machine
// can make the pulse server drop some when the graph's period grows) shifts
// the count, so each block is anchored by the soonest among the blocks that
// came within half a second of it, not by one for the whole run. By the
// report: the median over the blocks of what each block's timing said
// (PipeWire's own cycle report, or the pulse server's record latency), with
// its spread.
struct MonitorClock {
    struct Anchor {
        int64_t first;  // the block's first frame
        double zero;    // when frame 0 left the sink, by the blocks near it
    };
    std::vector<Anchor> anchors;  // in the order of the frames
    double byReport = 0.0;
    double spreadMs = 0.0;  // between the quartiles of the reports

    double framesTime(int64_t n) const {
        if (anchors.empty()) return 0.0;
        auto it = std::upper_bound(anchors.begin(), anchors.end(), n,
                                   [](int64_t x, const Anchor& a) { return x < a.first; });
        const Anchor& a = it == anchors.begin() ? *it : *(it - 1);
        return a.zero + static_cast<double>(n) / kRecordRate;
    }
};

MonitorClock fitClock(const std::vector<probe::Block>& blocks, double settled) {
    MonitorClock c;
    std::vector<double> reports;
    std::vector<const probe::Block*> used;
    for (const probe::Block& b : blocks) {
        // While the stream joins, the server may retune its graph and its
        // timing with it.
        if (b.arrived < settled) continue;
        reports.push_back(b.played - static_cast<double>(b.first) / kRecordRate);
        used.push_back(&b);
    }
    if (reports.empty()) return c;
    // The blocks came in the order of their arrival.
    size_t from = 0, to = 0;
    for (const probe::Block* b : used) {
        while (used[from]->arrived < b->arrived - 0.5) ++from;
        while (to < used.size() && used[to]->arrived <= b->arrived + 0.5) ++to;
        double zero = 1e300;
        for (size_t k = from; k < to; ++k) {
            zero = std::min(zero, used[k]->arrived - static_cast<double>(used[k]->first) / kRecordRate);
        }
        c.anchors.push_back({b->first, zero});
    }
    std::sort(c.anchors.begin(), c.anchors.end(),
              [](const MonitorClock::Anchor& x, const MonitorClock::Anchor& y) { return x.first < y.first; });
    std::sort(reports.begin(), reports.end());
    c.byReport = reports[reports.size() / 2];
    c.spreadMs = (reports[reports.size() * 3 / 4] - reports[reports.size() / 4]) * 1000.0;
    return c;
}

bool connectServer(Server& s) {
    s.loop = pa_threaded_mainloop_new();
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), "latency probe");
    pa_context_set_state_callback(s.context, signalLoop, &s);
    if (pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    pa_threaded_mainloop_lock(s.loop);
    pa_threaded_mainloop_start(s.loop);
    pa_context_state_t state;
    while ((state = pa_context_get_state(s.context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state)) {
        pa_threaded_mainloop_wait(s.loop);
    }
    if (state != PA_CONTEXT_READY) {
        pa_threaded_mainloop_unlock(s.loop);
        return false;
    }
    std::printf("server: %s %s\n", pa_context_get_server(s.context) ? pa_context_get_server(s.context) : "?",
                pa_context_is_local(s.context) ? "(local)" : "");
    waitFor(s, pa_context_get_server_info(s.context, onServerInfo, &s));

    // A null sink of our own, so nothing else plays into what we record and
    // no sound card adds its own buffer.
    waitFor(s, pa_context_load_module(s.context, "module-null-sink",
                                      "sink_name=latency_probe sink_properties=device.description=latency_probe",
                                      onModule, &s));
    if (s.module != PA_INVALID_INDEX) {
        s.sink = "latency_probe";
        waitFor(s, pa_context_set_default_sink(s.context, s.sink.c_str(), onDone, &s));
        std::printf("sink: a null sink of our own (the default sink while we measure)\n");
    } else {
        s.sink = s.oldDefaultSink;
        std::printf("sink: no null sink could be made; measuring at the default sink %s\n", s.sink.c_str());
    }

    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, kRecordRate, 1};
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    // Blocks of the game's own period: smaller ones would have the server
    // shrink the graph's period for us, and the game measured faster than it
    // runs alone.
    attr.fragsize = static_cast<uint32_t>(kGamePeriodFrames * sizeof(float));
    const std::string monitor = s.sink + ".monitor";
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                      PA_STREAM_AUTO_TIMING_UPDATE);
    // A sink just made may take a moment to show its monitor.
    bool ok = false;
    for (int attempt = 0; attempt < 20 && !ok; ++attempt) {
        if (s.record) {
            pa_stream_disconnect(s.record);
            pa_stream_unref(s.record);
            pa_threaded_mainloop_unlock(s.loop);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            pa_threaded_mainloop_lock(s.loop);
        }
        s.record = pa_stream_new(s.context, "latency probe monitor", &sampleFormat, nullptr);
        pa_stream_set_state_callback(s.record, onStreamState, &s);
        pa_stream_set_read_callback(s.record, onRecord, &s);
        ok = pa_stream_connect_record(s.record, monitor.c_str(), &attr, flags) == 0;
        while (ok) {
            const pa_stream_state_t st = pa_stream_get_state(s.record);
            if (st == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(st)) ok = false;
            else pa_threaded_mainloop_wait(s.loop);
        }
    }
    pa_threaded_mainloop_unlock(s.loop);
    if (!ok) std::printf("the monitor %s cannot be recorded\n", monitor.c_str());
    return ok;
}

void closeServer(Server& s) {
    if (!s.loop) return;
    pa_threaded_mainloop_lock(s.loop);
    if (s.record) {
        pa_stream_disconnect(s.record);
        pa_stream_unref(s.record);
    }
    if (pa_context_get_state(s.context) == PA_CONTEXT_READY) {
        if (!s.oldDefaultSink.empty() && s.module != PA_INVALID_INDEX) {
            waitFor(s, pa_context_set_default_sink(s.context, s.oldDefaultSink.c_str(), onDone, &s));
        }
        if (s.module != PA_INVALID_INDEX) waitFor(s, pa_context_unload_module(s.context, s.module, onDone, &s));
    }
    pa_context_disconnect(s.context);
    pa_threaded_mainloop_unlock(s.loop);
    pa_threaded_mainloop_stop(s.loop);
    pa_context_unref(s.context);
    pa_threaded_mainloop_free(s.loop);
    s.loop = nullptr;
}

// ---- the kit's side: the click loop and the cursor ----

int makeClickSong() {
    const int frames = kClickEvery * kSongClicks;
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * 2, 0);
    for (int k = 0; k < kSongClicks; ++k) {
        for (int i = 0; i < kClickFrames; ++i) {
            const int16_t v = (i / 12) % 2 == 0 ? 26000 : -26000;  // a 2 kHz square burst
            pcm[2 * static_cast<size_t>(k * kClickEvery + i)] = v;
            pcm[2 * static_cast<size_t>(k * kClickEvery + i) + 1] = v;
        }
    }
    platform::WaveFormat f;
    f.channels = 2;
    f.samplesPerSecond = kSongRate;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.bytesPerSecond = kSongRate * 4;
    const int soft = platform::makeSoftSound(f, pcm.data(), pcm.size() * sizeof(int16_t));
    const int sound = platform::makeSoundFromSoftSound(soft, 3);
    platform::deleteSoftSound(soft);
    return sound;
}

struct CursorSample {
    double time;
    int64_t frame;  // unwrapped over the loop's rounds
    double serverMs;
    int period;  // the game's device period then
};

struct Stats {
    size_t count = 0;
    double mean = 0.0, min = 0.0, median = 0.0, max = 0.0;
};

Stats statsOf(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    double sum = 0.0;
    for (double x : v) sum += x;
    s.count = v.size();
    s.mean = sum / static_cast<double>(v.size());
    s.min = v.front();
    s.median = v[v.size() / 2];
    s.max = v.back();
    return s;
}

void printFigures(const char* what, const std::vector<double>& v) {
    const Stats s = statsOf(v);
    if (s.count == 0) {
        std::printf("    %-34s no click matched\n", what);
        return;
    }
    std::printf("    %-34s %6.2f ms (min %.2f, median %.2f, max %.2f; %zu clicks)\n", what, s.mean, s.min, s.median,
                s.max, s.count);
}

// One click of the game's song as one recording heard it: when the cursor
// passed it, and the lead by each timing of the recording (the moment the
// recording heard it less the moment the cursor passed it).
struct GameClick {
    double passed;
    double byFrames, byReport;
    double serverMs;
    int period;
};

// One click of the reference stream as one recording heard it: how long
// after its presentation, by each timing of the recording.
struct ReferenceLag {
    double presented;
    double byFrames, byReport;
    int period;
};

struct Heard {
    std::vector<GameClick> game;
    std::vector<ReferenceLag> reference;
    double spreadMs = 0.0;
};

Heard heardIn(Recording& rec, const std::vector<CursorSample>& samples,
              const std::vector<probe::ReferenceClick>& reference, double start) {
    std::vector<int64_t> onsetFrames;
    std::vector<bool> down;
    MonitorClock clock;
    {
        std::lock_guard<std::mutex> lock(rec.mutex);
        onsetFrames = rec.onsets;
        down = rec.onsetDown;
        clock = fitClock(rec.blocks, start + kWarmUpSeconds);
    }
    Heard out;
    out.spreadMs = clock.spreadMs;
    auto byFrames = [&](int64_t n) { return clock.framesTime(n); };
    auto byReport = [&](int64_t n) { return clock.byReport + static_cast<double>(n) / kRecordRate; };
    // The reference clicks, which begin downwards: each is the one heard
    // nearest its presentation, within a fifth of a second (the song's
    // clicks, beginning upwards, are never taken for them).
    for (const probe::ReferenceClick& r : reference) {
        if (r.presented - start < kWarmUpSeconds) continue;
        int best = -1;
        for (size_t i = 0; i < onsetFrames.size(); ++i) {
            if (!down[i]) continue;
            const double lag = byFrames(onsetFrames[i]) - r.presented;
            if (std::fabs(lag) > 0.2) continue;
            if (best < 0 || std::fabs(lag) < std::fabs(byFrames(onsetFrames[best]) - r.presented)) {
                best = static_cast<int>(i);
            }
        }
        if (best < 0) continue;
        out.reference.push_back({r.presented, (byFrames(onsetFrames[best]) - r.presented) * 1000.0,
                                 (byReport(onsetFrames[best]) - r.presented) * 1000.0, r.period});
    }
    // The cursor passes click k between two readings; the time it did so is
    // taken from the later reading, less the frames it had gone past.
    for (size_t i = 1; i < samples.size(); ++i) {
        const CursorSample& a = samples[i - 1];
        const CursorSample& b = samples[i];
        if (b.time - start < kWarmUpSeconds) continue;
        for (int64_t c = (a.frame / kClickEvery + 1) * kClickEvery; c <= b.frame; c += kClickEvery) {
            if (c <= a.frame) continue;
            const double passed = b.time - static_cast<double>(b.frame - c) / kSongRate;
            double best = 1e9;
            int64_t bestFrame = 0;
            for (size_t k = 0; k < onsetFrames.size(); ++k) {
                if (down[k]) continue;
                const double t = byFrames(onsetFrames[k]);
                if (std::fabs(t - passed) < std::fabs(best)) {
                    best = t - passed;
                    bestFrame = onsetFrames[k];
                }
            }
            if (std::fabs(best) > 0.2) continue;  // no click heard near it
            out.game.push_back({passed, best * 1000.0, (byReport(bestFrame) - passed) * 1000.0, b.serverMs, b.period});
        }
    }
    return out;
}

// The lead of each game click less the monitor's lag found at that moment:
// the mean of the reference clicks just before and just after it. Where the
// two disagree by more than a millisecond the graph's period changed between
// them, and the click is set aside rather than corrected by a guess.
struct Corrected {
    std::vector<double> uncorrected, corrected, lag;
    int setAside = 0;
};

Corrected correct(const Heard& h, bool framesCount, int period) {
    Corrected out;
    for (const ReferenceLag& r : h.reference) {
        if (period == 0 || r.period == period) out.lag.push_back(framesCount ? r.byFrames : r.byReport);
    }
    for (const GameClick& g : h.game) {
        if (period != 0 && g.period != period) continue;
        const double lead = framesCount ? g.byFrames : g.byReport;
        out.uncorrected.push_back(lead);
        const ReferenceLag* before = nullptr;
        const ReferenceLag* after = nullptr;
        for (const ReferenceLag& r : h.reference) {
            if (r.presented <= g.passed && g.passed - r.presented < 0.6) before = &r;
            if (r.presented > g.passed && r.presented - g.passed < 0.6 && !after) after = &r;
        }
        auto lagOf = [&](const ReferenceLag* r) { return framesCount ? r->byFrames : r->byReport; };
        if (!before && !after) continue;
        double lag = 0.0;
        if (before && after) {
            if (std::fabs(lagOf(before) - lagOf(after)) > 1.0) {
                ++out.setAside;
                continue;
            }
            lag = (lagOf(before) + lagOf(after)) / 2.0;
        } else {
            lag = lagOf(before ? before : after);
        }
        out.corrected.push_back(lead - lag);
    }
    return out;
}

// Prints one recording's figures: the monitor's lag behind the reference
// stream, the game's lead as the recording has it (uncorrected) and less
// that lag (corrected), overall and, when the graph's period changed during
// the run, per period.
void printRecording(const Heard& h, bool framesCount, bool withReference, const std::vector<int>& periods) {
    if (!withReference) {
        std::vector<double> lead;
        for (const GameClick& g : h.game) lead.push_back(framesCount ? g.byFrames : g.byReport);
        printFigures("lead of the cursor:", lead);
        return;
    }
    std::vector<int> each = {0};
    if (periods.size() > 1) each.insert(each.end(), periods.begin(), periods.end());
    for (int period : each) {
        const Corrected c = correct(h, framesCount, period);
        if (period != 0) std::printf("    at a device period of %d frames:\n", period);
        printFigures("monitor's lag (calibration):", c.lag);
        printFigures("lead of the cursor, uncorrected:", c.uncorrected);
        printFigures("lead of the cursor, corrected:", c.corrected);
        if (c.setAside > 0) {
            std::printf("    set aside, the monitor's lag changing around them: %d clicks\n", c.setAside);
        }
    }
}

void measureDriver(Server& server, probe::NativeMonitor* native, Recording* nativeRec,
                   probe::ReferenceClicks* reference, const std::string& driver, double seconds) {
    // "default" leaves the choice to the game, as a player who names none.
    const bool byGame = driver == "default";
    if (byGame) unsetenv("SDL_AUDIODRIVER");
    else setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (platform::kitStart() != 0) {
        std::printf("%s: the kit did not start\n", driver.c_str());
        return;
    }
    const std::string opened = platform::soundDriverName();
    if (byGame) std::printf("default: the game chose %s\n", opened.empty() ? "the kit's clock" : opened.c_str());
    if (opened != driver && !(byGame && !opened.empty())) {
        std::printf("%s: not available here (sounds %s)\n", driver.c_str(),
                    opened.empty() ? "run on the kit's clock" : ("went to " + opened).c_str());
        platform::kitEnd();
        return;
    }
    const int song = makeClickSong();
    server.recording.clear();
    if (nativeRec) nativeRec->clear();
    if (reference) reference->clear();
    // The song starts on the half second of the monotonic clock, so that its
    // clicks are heard well away from the reference clicks (a quarter second
    // off).
    {
        const double t = nowSeconds();
        const double wait = probe::kReferenceEvery - std::fmod(t, probe::kReferenceEvery);
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    platform::playSound(song, platform::PlayMode::Loop, true);
    const double start = nowSeconds();
    std::vector<CursorSample> samples;
    const int64_t loopFrames = static_cast<int64_t>(kClickEvery) * kSongClicks;
    int64_t rounds = 0, last = 0;
    std::vector<int> periods;
    int stepsBack = 0;
    while (nowSeconds() - start < seconds) {
        const int64_t at = platform::soundPlayCursorBytes(song) / 4;
        if (at + loopFrames / 2 < last) ++rounds;  // the loop started again
        else if (at < last) ++stepsBack;
        last = at;
        const int period = platform::soundDevicePeriodFrames();
        samples.push_back({nowSeconds(), rounds * loopFrames + at, platform::soundServerLatencyMs(), period});
        if (nowSeconds() - start >= kWarmUpSeconds && period > 0 &&
            std::find(periods.begin(), periods.end(), period) == periods.end()) {
            periods.push_back(period);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    platform::stopSound(song);
    const auto begun = std::chrono::steady_clock::now();
    platform::kitEnd();
    const double endMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last clicks reach the monitor

    double serverSum = 0.0;
    int serverCount = 0;
    for (const CursorSample& c : samples) {
        if (c.time - start < kWarmUpSeconds) continue;
        serverSum += c.serverMs;
        ++serverCount;
    }
    const std::vector<probe::ReferenceClick> refs = reference ? reference->clicks() : std::vector<probe::ReferenceClick>{};
    const bool withReference = reference != nullptr;
    const Heard pulse = heardIn(server.recording, samples, refs, start);
    std::printf("%s (rate %d Hz; device period", opened.c_str(), platform::soundMixRate());
    for (int p : periods) std::printf(" %d", p);
    std::printf(" frames; record blocks of %d frames):\n", server.recording.lastPeriod);
    // Each server's monitor is timed the way it can be trusted: PipeWire's
    // pulse server answers the record latency badly (the native recording
    // shows it), so there the stream's frames count; PulseAudio's null sink
    // renders up to a block ahead of its clock and hands it to the monitor
    // at once, so there the frames run early and its own record latency,
    // which knows that, counts.
    const bool framesCount = server.onPipeWire;
    std::printf("  the monitor through the pulse server, timed by %s:\n",
                framesCount ? "the stream's frames" : "the server's record latency");
    printRecording(pulse, framesCount, withReference, periods);
    {
        std::vector<double> without;
        for (const GameClick& g : pulse.game) without.push_back((framesCount ? g.byFrames : g.byReport) + g.serverMs);
        printFigures("uncorrected, less the server's share:", without);
    }
    std::printf("  the same, timed by %s, not trusted here (record latency spread %.2f ms):\n",
                framesCount ? "the server's record latency" : "the stream's frames", pulse.spreadMs);
    printRecording(pulse, !framesCount, withReference, {});
    if (native && nativeRec) {
        const Heard own = heardIn(*nativeRec, samples, refs, start);
        std::printf("  PipeWire's own recording of the monitor (blocks of %d frames, %d gaps), by its cycle reports "
                    "(spread %.2f ms):\n",
                    nativeRec->lastPeriod, nativeRec->gaps, own.spreadMs);
        printRecording(own, false, withReference, periods);
    }
    std::printf("  server's share held back: %.1f ms on average; the cursor stepped back %d times; kitEnd took %.0f ms\n",
                serverCount ? serverSum / serverCount : 0.0, stepsBack, endMs);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 12.0;
    bool withNative = false;
    std::vector<std::string> drivers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::max(kWarmUpSeconds + 2.0, std::atof(argv[++i]));
        } else if (std::strcmp(argv[i], "--native") == 0) {
            withNative = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: latency_probe [--seconds N] [--native] [driver ...]\n"
                        "       (drivers: default pipewire pulseaudio alsa; without any, all four)\n");
            return 0;
        } else {
            drivers.push_back(argv[i]);
        }
    }
    if (drivers.empty()) drivers = {"default", "pipewire", "pulseaudio", "alsa"};
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    Server server;
    if (!connectServer(server)) {
        std::printf("no sound server that speaks the pulse protocol could be reached\n");
        closeServer(server);
        return 1;
    }
    probe::NativeMonitor native;
    Recording nativeRecording;
    if (withNative && !native.start(server.sink, kGamePeriodFrames, &nativeRecording)) {
        std::printf("PipeWire's own capture of %s.monitor could not start\n", server.sink.c_str());
        withNative = false;
    }
    // On PipeWire the monitor lags what the sink presents by a graph cycle;
    // a plain stream of our own measures that lag for every run.
    probe::ReferenceClicks reference;
    bool withReference = false;
    if (server.onPipeWire) {
        withReference = reference.start(server.sink, kGamePeriodFrames);
        if (!withReference) std::printf("the reference stream could not start: figures uncorrected\n");
    } else {
        std::printf("no PipeWire here: no reference stream, the figures are uncorrected\n");
    }
    for (const std::string& d : drivers) {
        measureDriver(server, withNative ? &native : nullptr, withNative ? &nativeRecording : nullptr,
                      withReference ? &reference : nullptr, d, seconds);
    }
    reference.stop();
    native.stop();
    closeServer(server);
    return 0;
}
