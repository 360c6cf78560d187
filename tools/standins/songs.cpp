// Demo songs for the play list, so a new player can start at once. Each has a
// steady tempo with clear beats in the low (kick, bass), middle (chords,
// snare) and high (hats, bleeps) ranges; each leans on a different range.
#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "canvas.h"
#include "internal.h"
#include "output.h"

namespace standins {
namespace {

// Synthesizes three demo songs as stereo PCM and encodes each to MP3 under PlayList. The voice
// builders each render one mono buffer of doubles at kRate from oscillators, seeded noise and
// envelopes. The three song functions place those voices on a beat grid with Mix::add, and
// Mix::render normalizes the sum to interleaved 16-bit stereo. makeDemoSongs renders and encodes
// each song on its own thread, waits for all of them, then writes the files in table order and
// stops at the first failure.
constexpr int kRate = 44100;

// Equal-tempered pitch with note 69 at 440 Hz, doubling every 12 notes, so note 57 gives 220 Hz
// and note 33 gives 55 Hz.
double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// One voice's samples; the sequencer places them in the stereo mix.
using Voice = std::vector<double>;

Voice kick() {
    Voice v(static_cast<size_t>(0.35 * kRate));
    double phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Pitch falls from 158 Hz toward 48 Hz with a 30 ms time constant; accumulating phase
        // keeps the wave continuous while the frequency changes.
        phase += (48 + 110 * std::exp(-t / 0.03)) / kRate;
        // The body decays with a 160 ms time constant, and a 1 ms linear ramp softens the onset.
        v[i] = std::sin(2 * kPi * phase) * std::exp(-t / 0.16) * std::min(1.0, t / 0.001);
    }
    return v;
}

Voice snare(Rng& rng) {
    Voice v(static_cast<size_t>(0.2 * kRate));
    double low = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = rng.range(-1, 1);
        // One-pole low-pass of the noise; subtracting it from n leaves the brighter part, which is
        // mixed with a 190 Hz tone that dies faster than the noise.
        low = 0.7 * low + 0.3 * n;
        v[i] = (0.7 * (n - low) * std::exp(-t / 0.07) + 0.5 * std::sin(2 * kPi * 190 * t) * std::exp(-t / 0.04));
    }
    return v;
}

Voice hat(Rng& rng, double decay) {
    // Length is six decay time constants, capped at 0.25 s: decay 0.015 gives 90 ms, and decay
    // 0.06 would give 0.36 s, so it is cut to 0.25 s.
    Voice v(static_cast<size_t>(std::min(0.25, decay * 6) * kRate));
    double prev = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = rng.range(-1, 1);
        v[i] = (n - prev) * 0.5 * std::exp(-t / decay);  // first difference: only the top of the noise
        prev = n;
    }
    return v;
}

Voice bass(int note, double length) {
    Voice v(static_cast<size_t>(length * kRate));
    const double f = midiHz(note);
    double low = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Centered sawtooth in [-1, 1): t·f minus floor(t·f + 0.5) lies in [-0.5, 0.5).
        const double saw = 2 * (t * f - std::floor(t * f + 0.5));
        // Heavy one-pole smoothing keeps the saw's low end and adds a sine at the fundamental; the
        // clamp factor ramps to zero over the last 10 ms, so a note cut at length ends without a
        // click.
        low += 0.08 * (saw - low);
        v[i] = (low + 0.6 * std::sin(2 * kPi * f * t)) * std::exp(-t / 0.3) * std::min(1.0, t / 0.004) *
               std::clamp((length - t) / 0.01, 0.0, 1.0);
    }
    return v;
}

Voice chord(const std::vector<int>& notes, double length) {
    Voice v(static_cast<size_t>(length * kRate), 0.0);
    for (int note : notes) {
        const double f = midiHz(note);
        for (size_t i = 0; i < v.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Triangle wave from the same centered saw: 2·|2·saw| − 1 maps [0, 1] to [-1, 1].
            const double tri = 2 * std::abs(2 * (t * f - std::floor(t * f + 0.5))) - 1;
            // Dividing by notes.size() keeps a four-note chord at roughly the level of a single
            // note.
            v[i] += (0.7 * tri + 0.3 * std::sin(4 * kPi * f * t)) / notes.size();
        }
    }
    // The envelope is applied once to the summed notes, after every note has been added.
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        v[i] *= std::min(1.0, t / 0.005) * std::exp(-t / 0.22) * std::clamp((length - t) / 0.01, 0.0, 1.0);
    }
    return v;
}

Voice bleep(int note, double length) {
    Voice v(static_cast<size_t>(length * kRate));
    const double f = midiHz(note);
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Sine plus a quieter octave, decaying with a 50 ms time constant, with a 2 ms attack and
        // a 5 ms release before the cut.
        v[i] = (std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t)) * std::exp(-t / 0.05) *
               std::min(1.0, t / 0.002) * std::clamp((length - t) / 0.005, 0.0, 1.0);
    }
    return v;
}

// Accumulates voices into two fixed-length double buffers; add may be called any number of times
// in any order, and render reads the sum without changing it.
class Mix {
public:
    // right_ is copied from left_, which works because left_ is declared first and so is
    // constructed first.
    explicit Mix(double seconds) : left_(static_cast<size_t>(seconds * kRate), 0.0), right_(left_) {}
    // pan -1 left .. 1 right, at constant power.
    void add(const Voice& v, double at, double gain, double pan = 0) {
        // Pan −1..1 maps to an angle of 0..π/2; the √2 factor gives centre pan a gain of exactly
        // `gain` on both sides, while full left gives √2·gain on the left and 0 on the right.
        const double a = (pan + 1) * kPi / 4;
        const double gl = gain * std::cos(a) * std::sqrt(2.0), gr = gain * std::sin(a) * std::sqrt(2.0);
        const size_t start = static_cast<size_t>(at * kRate);
        // Samples past the end of the mix are dropped, so a voice placed near the end is truncated
        // and the buffer never grows.
        for (size_t i = 0; i < v.size() && start + i < left_.size(); ++i) {
            left_[start + i] += v[i] * gl;
            right_[start + i] += v[i] * gr;
        }
    }
    // Interleaved 16-bit stereo, peak at `peak` of full scale, with a short
    // fade at both ends.
    std::vector<int16_t> render(double peak) const {
        // Starting above zero means a silent mix divides by 1e-9 instead of zero and renders as
        // zeros.
        double top = 1e-9;
        for (size_t i = 0; i < left_.size(); ++i) top = std::max({top, std::abs(left_[i]), std::abs(right_[i])});
        std::vector<int16_t> out(left_.size() * 2);
        const double n = static_cast<double>(left_.size());
        for (size_t i = 0; i < left_.size(); ++i) {
            const double t = static_cast<double>(i);
            // Fade-in over 441 samples (10 ms) and fade-out over the last 22050 samples (0.5 s);
            // in between the factor is 1.
            const double fade = std::min({1.0, t / (0.01 * kRate), (n - t) / (0.5 * kRate)});
            // Scaled so the loudest sample of either channel lands at peak·32767, which is about
            // 29163 for peak 0.89.
            const double k = peak * 32767 / top * fade;
            out[2 * i] = static_cast<int16_t>(std::lround(left_[i] * k));
            out[2 * i + 1] = static_cast<int16_t>(std::lround(right_[i] * k));
        }
        return out;
    }

private:
    std::vector<double> left_, right_;
};

// 120 bpm, 20 bars: four-on-the-floor kick and a driving bass.
std::vector<int16_t> lowBeat() {
    // At 120 bpm a beat is 0.5 s, so 20 bars of 2 s make a 40 s mix.
    const double beat = 0.5, bar = 4 * beat;
    const int bars = 20;
    Mix mix(bars * bar);
    Rng rng(101);
    const Voice k = kick();
    const int roots[4] = {33, 29, 31, 28};  // A F G E
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        // The root changes every two bars and cycles through the four roots: bars 0–1 use 33, bars
        // 2–3 use 29, and bar 8 starts the cycle again.
        const int root = roots[(b / 2) % 4];
        for (int q = 0; q < 4; ++q) mix.add(k, t0 + q * beat, 1.0);
        for (int e = 0; e < 8; ++e) {
            // Bass plays on the off-beat eighths (e = 1, 3, 5, 7), the last one an octave up; hats
            // are short and quiet on the beat, and longer and louder off it.
            if (e % 2 == 1) mix.add(bass(root + (e == 7 ? 12 : 0), beat * 0.45), t0 + e * beat / 2, 0.55);
            mix.add(hat(rng, e % 2 ? 0.05 : 0.015), t0 + e * beat / 2, e % 2 ? 0.4 : 0.2, 0.3);
        }
        // The backbeat snare starts at the fifth bar, so the song opens with kick, bass and hats
        // alone.
        if (b >= 4) {
            mix.add(snare(rng), t0 + beat, 0.25);
            mix.add(snare(rng), t0 + 3 * beat, 0.25);
        }
        // Every fourth bar adds a chord on beat 3: the root three octaves up, its fifth, and the
        // next octave.
        if (b % 4 == 3) mix.add(chord({root + 36, root + 43, root + 48}, bar * 0.5), t0 + 2 * beat, 0.2, -0.2);
    }
    return mix.render(0.89);
}

// 100 bpm, 18 bars: syncopated chord stabs over a running arpeggio.
std::vector<int16_t> midChords() {
    // At 100 bpm a beat is 0.6 s and a sixteenth step is 0.15 s, so 18 bars of 2.4 s last 43.2 s.
    const double beat = 0.6, bar = 4 * beat, step = beat / 4;
    const int bars = 18;
    Mix mix(bars * bar);
    Rng rng(202);
    const Voice k = kick();
    const std::vector<int> chords[4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
    const int stabs[] = {0, 3, 6, 10, 12};
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        const std::vector<int>& ch = chords[b % 4];
        mix.add(k, t0, 0.7);
        mix.add(k, t0 + 2 * beat, 0.7);
        mix.add(snare(rng), t0 + beat, 0.45);
        mix.add(snare(rng), t0 + 3 * beat, 0.45);
        for (int s : stabs) mix.add(chord(ch, step * 2.5), t0 + s * step, 0.8, (s % 2) ? 0.25 : -0.25);
        for (int s = 0; s < 16; ++s) {
            // The arpeggio walks the four chord notes and goes an octave up on steps 4–7 and
            // 12–15.
            const int note = ch[s % 4] + 12 * ((s / 4) % 2);
            mix.add(chord({note}, step * 0.9), t0 + s * step, 0.3, 0.4 * std::sin(s * 0.7));
            if (s % 4 == 2) mix.add(hat(rng, 0.015), t0 + s * step, 0.12, -0.4);
        }
        // The bass holds the chord's first note two octaves down for just under half a bar.
        mix.add(bass(ch[0] - 24, bar * 0.45), t0, 0.35);
    }
    return mix.render(0.89);
}

// 140 bpm, 22 bars: sixteenth hats and a bright pentatonic bleep tune.
std::vector<int16_t> highSparkle() {
    // A beat is about 0.4286 s and a step about 0.107 s, so 22 bars last about 37.7 s.
    const double beat = 60.0 / 140, bar = 4 * beat, step = beat / 4;
    const int bars = 22;
    Mix mix(bars * bar);
    Rng rng(303);
    const Voice k = kick();
    const int scale[] = {84, 86, 88, 91, 93, 96, 98, 100};
    Rng tune(304);
    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        // Kick on every beat, softer on beats 2 and 4.
        for (int q = 0; q < 4; ++q) mix.add(k, t0 + q * beat, q % 2 ? 0.35 : 0.5);
        for (int s = 0; s < 16; ++s) {
            // Sixteenth-note hats with a longer one on the third sixteenth of each beat; odd steps
            // are quieter.
            mix.add(hat(rng, s % 4 == 2 ? 0.06 : 0.018), t0 + s * step, s % 2 ? 0.35 : 0.5, 0.35);
        }
        // a two-bar phrase repeated, so the tune is easy to follow
        if (b % 2 == 0) tune = Rng(304 + (b / 4) % 2);
        // tune is reseeded only on even bars, so each odd bar continues the same sequence: bars
        // 0–3 play the seed-304 phrase twice, bars 4–7 play the seed-305 phrase twice, and bar 8
        // returns to seed 304.
        for (int s = 0; s < 16; s += 2) {
            // In odd bars the notes on steps 6 and 14 are left out, and because continue comes
            // before next(), those draws are not consumed.
            if (s % 8 == 6 && b % 2) continue;
            const int note = scale[tune.next() % 8];
            mix.add(bleep(note, step * 1.8), t0 + s * step, 0.45, -0.3);
        }
        // In odd bars only, a snare plays on beat 4.
        if (b % 2 == 1) mix.add(snare(rng), t0 + 3 * beat, 0.3);
    }
    return mix.render(0.89);
}

// Pairs an output file name under PlayList with the function that renders that song's interleaved
// stereo samples.
struct Song {
    const char* file;
    std::vector<int16_t> (*make)();
};

const Song kSongs[] = {
    {"demo1-low-beat.mp3", lowBeat},
    {"demo2-mid-chords.mp3", midChords},
    // A Japanese name, to show such names are listed and played too.
    {"demo3-高音のきらめき.mp3", highSparkle},
};

}  // namespace

bool makeDemoSongs(const std::string& root, std::string& error) {
    constexpr size_t n = sizeof(kSongs) / sizeof(kSongs[0]);
    // There is one result slot per song, so each thread writes only its own index and needs no
    // lock.
    std::vector<uint8_t> mp3[n];
    std::string errors[n];
    bool ok[n] = {};
    {
        // Each song is made and encoded on its own thread.
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < n; ++i) {
            // Each song is encoded as stereo at kRate and 128 kbit/s; i is captured by value so
            // each thread keeps its own index.
            workers.emplace_back([&, i] { ok[i] = encodeMp3(kSongs[i].make(), 2, kRate, 128, mp3[i], errors[i]); });
        }
    }
    // The jthreads join at the end of the block above, so every slot is filled before it is read.
    // A failure returns at once, and files of earlier songs stay written.
    for (size_t i = 0; i < n; ++i) {
        if (!ok[i]) {
            error = std::string(kSongs[i].file) + ": " + errors[i];
            return false;
        }
        if (!writeFileAtomic(root + "/PlayList/" + kSongs[i].file, mp3[i], error)) return false;
    }
    return true;
}

}  // namespace standins
