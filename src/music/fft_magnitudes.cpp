#include "music/fft_magnitudes.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "platform/kit.h"

namespace {

constexpr int kMinLog = 8;
constexpr int kMaxLog = 14;
constexpr int kMaxWindow = 1 << kMaxLog;
// 2π as the nearest single-precision value.
constexpr float kTwoPi = 6.2831855f;

// The angle of twiddle k of an n-point transform: the product and the
// quotient each rounded to single precision.
float twiddleAngle(int k, int n) {
    const float product = static_cast<float>(k) * kTwoPi;
    return product / static_cast<float>(n);
}
float cosineOf(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }
float sineOf(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }

// Twiddles of every block size, computed once. Stage s of an N-point
// transform uses k = j * 2^(s-1) for j below half = N / 2^s; since scaling k
// and N by the same power of two changes neither rounding, that angle equals
// the one of twiddle j of a 2·half-point transform. So one run per block
// size M serves every window: the run for M (4 <= M <= 16384) starts at
// M/2 - 2 and holds j = 0 .. M/2 - 1, contiguous for the butterfly loops.
struct TwiddleTable {
    float cosine[kMaxWindow - 2];
    float sine[kMaxWindow - 2];

    TwiddleTable() {
        for (int size = 4; size <= kMaxWindow; size *= 2) {
            const int offset = size / 2 - 2;
            for (int j = 0; j < size / 2; ++j) {
                const float angle = twiddleAngle(j, size);
                cosine[offset + j] = cosineOf(angle);
                sine[offset + j] = sineOf(angle);
            }
        }
    }
};

const TwiddleTable& twiddles() {
    static const auto* const table = new TwiddleTable();
    return *table;
}

int32_t* reverseTables[kMaxLog + 1] = {};
bool reverseBuilt[kMaxLog + 1] = {};
int32_t* placeTables[kMaxLog + 1] = {};

// The per-frame transform is vectorised; on x86-64 copies for wider vectors
// are picked at run time. Vector lanes do exactly the scalar operations (no
// fused multiply-add, no reordering), so every copy gives the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define SPECTRUM_VECTOR_COPIES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define SPECTRUM_VECTOR_COPIES
#endif
#define SPECTRUM_INLINE inline __attribute__((always_inline))

// Eight floats side by side. Everything that takes or returns them is
// inlined, so the note about their calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
using Lanes8 = float __attribute__((vector_size(32)));

SPECTRUM_INLINE Lanes8 load8(const float* p) {
    Lanes8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
SPECTRUM_INLINE void store8(float* p, const Lanes8& v) { std::memcpy(p, &v, sizeof v); }

// The butterfly of one pair: a becomes a + b, b becomes (a - b) times
// (cos θ - i·sin θ), every product rounded before the sum. T is a float or
// eight floats side by side.
template <class T>
SPECTRUM_INLINE void butterfly(T& ar, T& ai, T& br, T& bi, const T& c, const T& s) {
    const T sumRe = ar + br;
    const T sumIm = ai + bi;
    const T dr = ar - br;
    const T di = ai - bi;
    const T reCos = dr * c;
    const T imSin = di * s;
    const T imCos = di * c;
    const T reSin = dr * s;
    ar = sumRe;
    ai = sumIm;
    br = reCos + imSin;
    bi = imCos - reSin;
}

// The last stage's twiddle is always 1: the difference is kept as it is.
template <class T>
SPECTRUM_INLINE void butterflyLast(T& ar, T& ai, T& br, T& bi) {
    const T sumRe = ar + br;
    const T sumIm = ai + bi;
    br = ar - br;
    bi = ai - bi;
    ar = sumRe;
    ai = sumIm;
}

// The stages only ever combine values inside one block of their size, so
// the order in which blocks and stages are visited does not change a single
// rounding. The transform therefore runs two stages per pass over the data
// and finishes each cache-sized block before it moves on to the next.

// One stage on one block: `half` pairs (low[j], high[j]).
SPECTRUM_INLINE void stageBlock(float* __restrict lowRe, float* __restrict lowIm, float* __restrict highRe,
                                float* __restrict highIm, const float* __restrict cosine,
                                const float* __restrict sine, int half) {
    for (int j = 0; j < half; ++j) butterfly(lowRe[j], lowIm[j], highRe[j], highIm[j], cosine[j], sine[j]);
}

// One stage on every block of `size` values in [0, length).
SPECTRUM_INLINE void oneStage(float* re, float* im, int length, int size, const TwiddleTable& table) {
    const int half = size / 2;
    for (int base = 0; base < length; base += size) {
        stageBlock(re + base, im + base, re + base + half, im + base + half, table.cosine + (half - 2),
                   table.sine + (half - 2), half);
    }
}

// Two stages on one block of 4·quarter values: first the pairs half the
// block apart, then the pairs a quarter apart inside each half.
SPECTRUM_INLINE void twoStagesBlock(float* __restrict re0, float* __restrict re1, float* __restrict re2,
                                    float* __restrict re3, float* __restrict im0, float* __restrict im1,
                                    float* __restrict im2, float* __restrict im3,
                                    const float* __restrict outerCos, const float* __restrict outerSin,
                                    const float* __restrict innerCos, const float* __restrict innerSin,
                                    int quarter) {
    for (int j = 0; j < quarter; ++j) {
        float ar0 = re0[j], ai0 = im0[j], ar1 = re1[j], ai1 = im1[j];
        float ar2 = re2[j], ai2 = im2[j], ar3 = re3[j], ai3 = im3[j];
        butterfly(ar0, ai0, ar2, ai2, outerCos[j], outerSin[j]);
        butterfly(ar1, ai1, ar3, ai3, outerCos[j + quarter], outerSin[j + quarter]);
        butterfly(ar0, ai0, ar1, ai1, innerCos[j], innerSin[j]);
        butterfly(ar2, ai2, ar3, ai3, innerCos[j], innerSin[j]);
        re0[j] = ar0, im0[j] = ai0, re1[j] = ar1, im1[j] = ai1;
        re2[j] = ar2, im2[j] = ai2, re3[j] = ar3, im3[j] = ai3;
    }
}

// The stages of block size `size` and size / 2 together, on every block of
// `size` values in [0, length).
SPECTRUM_INLINE void twoStages(float* re, float* im, int length, int size, const TwiddleTable& table) {
    const int quarter = size / 4;
    for (int base = 0; base < length; base += size) {
        float* r = re + base;
        float* i = im + base;
        twoStagesBlock(r, r + quarter, r + 2 * quarter, r + 3 * quarter, i, i + quarter, i + 2 * quarter,
                       i + 3 * quarter, table.cosine + (size / 2 - 2), table.sine + (size / 2 - 2),
                       table.cosine + (quarter - 2), table.sine + (quarter - 2), quarter);
    }
}

// The stages of block sizes from `from` down to `to` (powers of two, from >=
// to) on [0, length).
SPECTRUM_INLINE void stagesDownTo(float* re, float* im, int length, int from, int to, const TwiddleTable& table) {
    int size = from;
    int count = 1;
    while ((from >> count) >= to) ++count;
    if (count % 2 == 1) {
        oneStage(re, im, length, size, table);
        size /= 2;
    }
    for (; size >= to * 2; size /= 4) twoStages(re, im, length, size, table);
}

// The last four stages (block sizes 16, 8, 4 and 2) of one group of 16
// values, kept in vectors of eight and regrouped between the stages so that
// each stage pairs lane with lane. The group ends stored in the order of
// kGroupStoredAt.
SPECTRUM_INLINE void lastFourStages(float* re, float* im, int length, const TwiddleTable& table) {
    Lanes8 c16, s16, c8, s8, c4, s4;
    for (int lane = 0; lane < 8; ++lane) {
        c16[lane] = table.cosine[6 + lane], s16[lane] = table.sine[6 + lane];
        c8[lane] = table.cosine[2 + lane % 4], s8[lane] = table.sine[2 + lane % 4];
        c4[lane] = table.cosine[lane % 2], s4[lane] = table.sine[lane % 2];
    }
    for (int base = 0; base < length; base += 16) {
        // Lanes hold values 0-7 and 8-15: pairs eight apart.
        Lanes8 lowRe = load8(re + base), highRe = load8(re + base + 8);
        Lanes8 lowIm = load8(im + base), highIm = load8(im + base + 8);
        butterfly(lowRe, lowIm, highRe, highIm, c16, s16);
        // Values 0-3, 8-11 against 4-7, 12-15: pairs four apart.
        Lanes8 aRe = __builtin_shufflevector(lowRe, highRe, 0, 1, 2, 3, 8, 9, 10, 11);
        Lanes8 bRe = __builtin_shufflevector(lowRe, highRe, 4, 5, 6, 7, 12, 13, 14, 15);
        Lanes8 aIm = __builtin_shufflevector(lowIm, highIm, 0, 1, 2, 3, 8, 9, 10, 11);
        Lanes8 bIm = __builtin_shufflevector(lowIm, highIm, 4, 5, 6, 7, 12, 13, 14, 15);
        butterfly(aRe, aIm, bRe, bIm, c8, s8);
        // Values 0 1 4 5 8 9 12 13 against 2 3 6 7 10 11 14 15: two apart.
        Lanes8 cRe = __builtin_shufflevector(aRe, bRe, 0, 1, 8, 9, 4, 5, 12, 13);
        Lanes8 dRe = __builtin_shufflevector(aRe, bRe, 2, 3, 10, 11, 6, 7, 14, 15);
        Lanes8 cIm = __builtin_shufflevector(aIm, bIm, 0, 1, 8, 9, 4, 5, 12, 13);
        Lanes8 dIm = __builtin_shufflevector(aIm, bIm, 2, 3, 10, 11, 6, 7, 14, 15);
        butterfly(cRe, cIm, dRe, dIm, c4, s4);
        // Values 0 4 8 12 2 6 10 14 against 1 5 9 13 3 7 11 15: neighbours.
        Lanes8 eRe = __builtin_shufflevector(cRe, dRe, 0, 2, 4, 6, 8, 10, 12, 14);
        Lanes8 fRe = __builtin_shufflevector(cRe, dRe, 1, 3, 5, 7, 9, 11, 13, 15);
        Lanes8 eIm = __builtin_shufflevector(cIm, dIm, 0, 2, 4, 6, 8, 10, 12, 14);
        Lanes8 fIm = __builtin_shufflevector(cIm, dIm, 1, 3, 5, 7, 9, 11, 13, 15);
        butterflyLast(eRe, eIm, fRe, fIm);
        store8(re + base, eRe), store8(re + base + 8, fRe);
        store8(im + base, eIm), store8(im + base + 8, fIm);
    }
}

// Where value p of a group of 16 is stored after lastFourStages: the lanes
// end holding the values 0 4 8 12 2 6 10 14 1 5 9 13 3 7 11 15.
constexpr int kGroupStoredAt[16] = {0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15};

// Values per block that stay in the first-level cache while all their
// remaining stages run.
constexpr int kCacheBlock = 2048;

// Forward radix-2 decimation-in-frequency transform in place on separate
// real and imaginary arrays. X[k] ends as binOfPlace describes.
SPECTRUM_VECTOR_COPIES void transform(float* re, float* im, int log2n) {
    const TwiddleTable& table = twiddles();
    const int n = 1 << log2n;
    const int block = n < kCacheBlock ? n : kCacheBlock;
    if (n > block) stagesDownTo(re, im, n, n, block * 2, table);
    for (int base = 0; base < n; base += block) {
        stagesDownTo(re + base, im + base, block, block, 32, table);
        lastFourStages(re + base, im + base, block, table);
    }
}

// After transform, X[k] lies at k with its bits reversed, but inside each
// group of 16 as kGroupStoredAt tells; for k < n/2 that is one of the first
// eight places of a group. binOfPlace[8g + p] names the bin in place p of
// group g, so the magnitudes can be taken in storage order and then put in
// their place.
const int32_t* binOfPlace(int log2n) {
    if (!placeTables[log2n]) {
        const int32_t* reversed = bitReverseTable(log2n);
        const int bins = 1 << (log2n - 1);
        auto* table = new int32_t[bins];
        for (int k = 0; k < bins; ++k) {
            const int place = (reversed[k] & ~15) | kGroupStoredAt[reversed[k] & 15];
            table[(place >> 4) * 8 + (place & 7)] = k;
        }
        placeTables[log2n] = table;
    }
    return placeTables[log2n];
}

// mag[k] = sqrt((re/hf)² + (im/hf)²) of X[k], hf = n/2. Dividing by a power
// of two and multiplying by its inverse round alike. `byPlace` is scratch
// for `bins` floats.
SPECTRUM_VECTOR_COPIES void magnitudes(const float* __restrict re, const float* __restrict im, int log2n,
                                       float* __restrict byPlace, float* __restrict mag) {
    const int bins = 1 << (log2n - 1);
    const float inverseHalf = 1.0f / static_cast<float>(bins);
    for (int group = 0; group < bins / 8; ++group) {
        for (int p = 0; p < 8; ++p) {
            const float r = re[group * 16 + p] * inverseHalf;
            const float i = im[group * 16 + p] * inverseHalf;
            const float rr = r * r;
            const float ii = i * i;
            byPlace[group * 8 + p] = __builtin_sqrtf(rr + ii);
        }
    }
    const int32_t* bin = binOfPlace(log2n);
    for (int place = 0; place < bins; ++place) mag[bin[place]] = byPlace[place];
}

int16_t sample16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

// x[m] from the PCM, m = 0 .. n-1, starting at frame `start`. The caller has
// checked that every byte read lies inside the samples.
SPECTRUM_VECTOR_COPIES void fillWindow(const platform::SoftSoundView& pcm, int channel, int64_t start, int n,
                                       float* x) {
    const int bits = pcm.format.bitsPerSample;
    const std::size_t align = pcm.format.blockAlign;
    const uint8_t* frame = pcm.data + static_cast<std::size_t>(start) * align;
    if (bits == 16) {
        if (channel < 0 && align == 4 && std::endian::native == std::endian::little) {
            // Plain stereo, the song's usual form: a fixed stride that the
            // compiler vectorises.
            for (int m = 0; m < n; ++m) {
                uint32_t word;
                std::memcpy(&word, frame + 4 * static_cast<std::size_t>(m), sizeof word);
                const int left = static_cast<int16_t>(word & 0xffffu);
                const int right = static_cast<int16_t>(word >> 16);
                x[m] = static_cast<float>(right + left) * (1.0f / 65536.0f);
            }
        } else if (channel < 0) {
            for (int m = 0; m < n; ++m, frame += align) {
                const int sum = sample16(frame + 2) + sample16(frame);
                x[m] = static_cast<float>(sum) * (1.0f / 65536.0f);
            }
        } else {
            const uint8_t* p = frame + channel * 2;
            for (int m = 0; m < n; ++m, p += align) x[m] = static_cast<float>(sample16(p)) * (1.0f / 32768.0f);
        }
    } else if (bits == 8) {
        // The zero level of 8-bit samples is taken as 127.
        if (channel < 0) {
            for (int m = 0; m < n; ++m, frame += align) {
                const int sum = (frame[1] - 127) + (frame[0] - 127);
                x[m] = static_cast<float>(sum) * (1.0f / 256.0f);
            }
        } else {
            const uint8_t* p = frame + channel;
            for (int m = 0; m < n; ++m, p += align) x[m] = static_cast<float>(*p - 127) * (1.0f / 128.0f);
        }
    } else {
        std::memset(x, 0, sizeof(float) * n);
    }
}

// Area-averages `bins` magnitudes, bin k covering [k, k+1), over `length`
// outputs; writes every output.
void spreadMagnitudes(const float* mag, int bins, float* output, int length) {
    if (length == bins) {
        std::memcpy(output, mag, sizeof(float) * bins);
        return;
    }
    const int factor = length / bins;
    if (length % bins == 0 && (factor & (factor - 1)) == 0 && factor <= (1 << 20)) {
        // Every bin fills `factor` whole outputs (the game's case). The width
        // and every share of a bin are then powers of two, so the running
        // sums below are exact and each output comes out as its bin.
        const int shift = std::countr_zero(static_cast<unsigned>(factor));
        for (int j = 0; j < length; ++j) output[j] = mag[j >> shift];
        return;
    }
    std::fill(output, output + length, 0.0f);
    const float width = static_cast<float>(bins) / static_cast<float>(length);
    const float tolerance = 1e-7f;
    float value = 0.0f;
    float remaining = 0.0f;
    int next = 0;
    for (int j = 0; j < length; ++j) {
        float need = width;
        while (need > tolerance) {
            if (remaining < tolerance) {
                // When the width is not exact in single precision the running
                // sums may ask for a little more than the last bin; the last
                // bin simply continues.
                value = mag[next < bins ? next : bins - 1];
                ++next;
                remaining = remaining + 1.0f;
            }
            if (need < remaining) {
                output[j] += need * value;
                remaining = remaining - need;
                break;
            }
            output[j] += remaining * value;
            need = need - remaining;
            remaining = 0.0f;
        }
        output[j] = output[j] / width;
    }
}

}  // namespace

const int32_t* bitReverseTable(int n) {
    if (n < kMinLog || n > kMaxLog) return nullptr;
    if (!reverseBuilt[n]) {
        auto* table = new int32_t[static_cast<std::size_t>(1) << n];
        table[0] = 0;
        for (int step = 0; step < n; ++step) {
            const int count = 1 << step;
            for (int j = 0; j < count; ++j) table[count + j] = table[j] + (1 << (n - 1 - step));
        }
        reverseTables[n] = table;
        reverseBuilt[n] = true;
    }
    return reverseTables[n];
}

int getSoundPlayFrame(int soundHandle) {
    if (!platform::kitRunning()) return -1;
    const int64_t cursor = platform::soundPlayCursorBytes(soundHandle);
    if (cursor < 0) return -1;
    platform::WaveFormat format;
    if (platform::soundWaveFormat(soundHandle, &format) != 0) return -1;
    if (format.blockAlign == 0) return -1;
    const int64_t frame = cursor / format.blockAlign;
    return frame > INT_MAX ? INT_MAX : static_cast<int>(frame);
}

int getSoftSoundSpectrum(int softSoundHandle, int channel, int position, int windowSize, float* output,
                         int outputLength) {
    platform::SoftSoundView pcm;
    if (!platform::softSoundView(softSoundHandle, &pcm)) return -1;
    return getPcmSpectrum(pcm, channel, position, windowSize, output, outputLength);
}

int getPcmSpectrum(const platform::SoftSoundView& pcm, int channel, int position, int windowSize, float* output,
                   int outputLength) {
    if (outputLength < 0 || (outputLength > 0 && output == nullptr)) return -1;
    // Every later failure leaves the output all zero; a success writes every
    // entry.
    const auto fail = [&] {
        std::fill(output, output + outputLength, 0.0f);
        return -1;
    };

    int log2n = -1;
    for (int n = kMinLog; n <= kMaxLog; ++n) {
        if (windowSize == (1 << n)) log2n = n;
    }
    if (log2n < 0) return fail();

    // Only whole frames that really lie in the sample buffer are read, even
    // when the record claims more.
    const std::size_t align = pcm.format.blockAlign;
    if (align == 0 || pcm.data == nullptr) return fail();
    const int64_t frames = std::min<int64_t>(pcm.frames, static_cast<int64_t>(pcm.bytes / align));
    if (position >= frames) return fail();
    const int64_t start = position < 0 ? 0 : position;
    while (start + (int64_t{1} << log2n) > frames && log2n > kMinLog) --log2n;
    const int n = 1 << log2n;
    if (start + n > frames) return fail();

    if (channel > 1) return fail();
    const int channels = pcm.format.channels;
    if (channels == 1 && channel < 0) channel = 0;
    const int bits = pcm.format.bitsPerSample;
    if (bits == 8 || bits == 16) {
        // Every sample read must lie inside its frame.
        const int highestChannel = channel < 0 ? 1 : channel;
        if (highestChannel >= channels || static_cast<std::size_t>(highestChannel + 1) * (bits / 8) > align) {
            return fail();
        }
    }

    const std::size_t scratchFloats = static_cast<std::size_t>(n) * 3;
    std::unique_ptr<float[]> scratch(new (std::nothrow) float[scratchFloats]);
    if (!scratch) return fail();
    float* re = scratch.get();
    float* im = re + n;
    float* mag = im + n;
    float* byPlace = mag + n / 2;
    std::memset(im, 0, sizeof(float) * n);
    fillWindow(pcm, channel, start, n, re);

    transform(re, im, log2n);
    magnitudes(re, im, log2n, byPlace, mag);

    spreadMagnitudes(mag, n / 2, output, outputLength);
    return 0;
}
