// Sound effects: three short WAVs (shot, death, hit on the boss) and the drum
// that the music bands sound, as an MP3.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lame/lame.h>

#include "canvas.h"
#include "internal.h"
#include "output.h"

namespace standins {
namespace {

// Synthesizes four short mono effects, writes three of them as 16-bit WAV files and one as MP3
// under dat/sound, and provides the LAME-based encodeMp3 that the songs also use. Each effect
// fills a double buffer from oscillators, seeded noise and the shared envelope. toPcm16 normalizes
// the buffer to a chosen peak, and then wavMono16 wraps it in a RIFF header or encodeMp3
// compresses it. makeSoundEffects writes the files in a fixed order and stops at the first
// failure.
constexpr int kRate = 44100;

// Scales so the largest absolute sample maps to peak·32767; the 1e-9 floor keeps an all-zero input
// from dividing by zero.
std::vector<int16_t> toPcm16(const std::vector<double>& x, double peak) {
    double top = 1e-9;
    for (double v : x) top = std::max(top, std::abs(v));
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) out[i] = static_cast<int16_t>(std::lround(x[i] / top * peak * 32767));
    return out;
}

std::vector<uint8_t> wavMono16(const std::vector<int16_t>& pcm) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::vector<uint8_t> w;
    w.reserve(44 + dataBytes);
    // Writes v little-endian, lowest byte first, as RIFF requires.
    auto put = [&w](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&w](const char* t) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size counts everything after this field: the WAVE tag, the 24-byte fmt chunk and
    // the 8-byte data header (36 bytes), plus the samples.
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);          // PCM
    put(1, 2);          // mono
    put(kRate, 4);
    put(kRate * 2, 4);  // bytes per second
    put(2, 2);          // bytes per frame
    put(16, 2);         // bits per sample
    tag("data");
    put(dataBytes, 4);
    // Casting to uint16_t keeps the two's-complement bits, so −1 is written as two 0xFF bytes.
    for (int16_t s : pcm) put(static_cast<uint16_t>(s), 2);
    return w;
}

// Short attack and exponential fall, so no effect starts or ends with a click.
double envelope(double t, double length, double decay) {
    // The gain reaches full level after 2 ms (about 88 samples).
    const double attack = std::min(1.0, t / 0.002);
    const double release = std::clamp((length - t) / 0.01, 0.0, 1.0);
    return attack * release * std::exp(-t / decay);
}

std::vector<double> shotBlip() {  // a bright square-ish blip rising in pitch
    const double len = 0.07;
    std::vector<double> x(static_cast<size_t>(len * kRate));
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Pitch rises linearly from 1400 Hz to 1820 Hz over the 70 ms; tanh of a tripled sine
        // flattens the wave toward a square.
        phase += (1400 + 6000 * t) / kRate;
        x[i] = std::tanh(3 * std::sin(2 * kPi * phase)) * envelope(t, len, 0.03);
    }
    return x;
}

std::vector<double> deathFall() {  // a falling sweep with a noisy tail
    const double len = 0.5;
    std::vector<double> x(static_cast<size_t>(len * kRate));
    Rng rng(3);
    double phase = 0, noise = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The sweep falls from 960 Hz toward 60 Hz; the smoothed noise is scaled by t, so it grows
        // as the tone fades.
        phase += (900 * std::exp(-t * 4.5) + 60) / kRate;
        noise = 0.85 * noise + 0.15 * rng.range(-1, 1);
        x[i] = (0.8 * std::sin(2 * kPi * phase) + 0.5 * std::sin(4 * kPi * phase) + 1.5 * noise * t) *
               envelope(t, len, 0.22);
    }
    return x;
}

std::vector<double> hitTick() {  // a dry tick
    const double len = 0.05;
    std::vector<double> x(static_cast<size_t>(len * kRate));
    Rng rng(5);
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        x[i] = (0.6 * std::sin(2 * kPi * 2400 * t) + 0.6 * rng.range(-1, 1)) * envelope(t, len, 0.008);
    }
    return x;
}

std::vector<double> taikoHit() {  // a deep drum: falling tone with a struck attack
    const double len = 0.3;
    std::vector<double> x(static_cast<size_t>(len * kRate));
    Rng rng(9);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Pitch starts at 185 Hz and settles toward 75 Hz; the noise burst decays in 6 ms outside
        // the envelope and gives the struck attack.
        phase += (75 + 110 * std::exp(-t / 0.04)) / kRate;
        x[i] = (std::sin(2 * kPi * phase) + 0.4 * std::sin(2 * kPi * 1.6 * phase)) * envelope(t, len, 0.11) +
               0.5 * rng.range(-1, 1) * std::exp(-t / 0.006);
    }
    return x;
}

}  // namespace

// Encodes interleaved 16-bit PCM of one or two channels into out; on any encoder failure it closes
// the encoder and returns false with a message in error.
bool encodeMp3(const std::vector<int16_t>& pcm, int channels, int rate, int kbps, std::vector<uint8_t>& out,
               std::string& error) {
    lame_global_flags* gf = lame_init();
    if (!gf) {
        error = "MP3 encoder could not start";
        return false;
    }
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 7);  // fast; the stand-ins need no finer quality
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        error = "MP3 encoder refused its settings";
        return false;
    }
    const size_t frames = pcm.size() / static_cast<size_t>(channels);
    // Sized by LAME's worst-case estimate of 1.25 bytes per frame plus 7200, with 16384 bytes
    // extra for the flush; resize later keeps only the bytes used.
    out.assign(frames * 5 / 4 + 7200 + 16384, 0);
    size_t used = 0;
    constexpr size_t kChunk = 8192;
    // f counts frames, so for stereo the sample offset is f·2; each call feeds at most 8192
    // frames.
    for (size_t f = 0; f < frames; f += kChunk) {
        const int n = static_cast<int>(std::min(kChunk, frames - f));
        const size_t room = out.size() - used;
        int got = 0;
        if (channels == 1) {
            // For mono, the same samples are passed as both the left and the right input.
            got = lame_encode_buffer(gf, pcm.data() + f, pcm.data() + f, n, out.data() + used, static_cast<int>(room));
        } else {
            got = lame_encode_buffer_interleaved(gf, const_cast<short*>(pcm.data() + f * 2), n, out.data() + used,
                                                 static_cast<int>(room));
        }
        if (got < 0) {
            lame_close(gf);
            error = "MP3 encoding failed";
            return false;
        }
        used += static_cast<size_t>(got);
    }
    // The flush emits frames still held inside the encoder into the remaining room.
    const int tail = lame_encode_flush(gf, out.data() + used, static_cast<int>(out.size() - used));
    if (tail < 0) {
        lame_close(gf);
        error = "MP3 encoding failed";
        return false;
    }
    used += static_cast<size_t>(tail);
    out.resize(used);
    // The first frame holds the info tag (length, encoder delay and padding,
    // so decoders can trim the silence the encoder adds); fill it in now.
    std::vector<uint8_t> tag(4096);
    const size_t tagBytes = lame_get_lametag_frame(gf, tag.data(), tag.size());
    // The tag is copied over the start only when LAME returns one that fits in the encoded data.
    if (tagBytes > 0 && tagBytes <= out.size()) std::memcpy(out.data(), tag.data(), tagBytes);
    lame_close(gf);
    return true;
}

bool makeSoundEffects(const std::string& root, std::string& error) {
    const std::string dir = root + "/dat/sound/";
    std::vector<uint8_t> drum;
    // The && chain stops at the first false, so later files are not written and error keeps the
    // first failure's message.
    return writeFileAtomic(dir + "cshot.wav", wavMono16(toPcm16(shotBlip(), 0.5)), error) &&
           writeFileAtomic(dir + "cdeath.wav", wavMono16(toPcm16(deathFall(), 0.7)), error) &&
           writeFileAtomic(dir + "hit.wav", wavMono16(toPcm16(hitTick(), 0.5)), error) &&
           encodeMp3(toPcm16(taikoHit(), 0.8), 1, kRate, 96, drum, error) &&
           writeFileAtomic(dir + "taikofuti.mp3", drum, error);
}

}  // namespace standins
