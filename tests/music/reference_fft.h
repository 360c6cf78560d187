// A plain, step-by-step magnitude spectrum written straight from the game's
// rules: interleaved complex values, every twiddle computed where it is used,
// the bit-reversed order built by the doubling rule. The fast one in the game
// must give the same bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "platform/sound.h"

namespace reference {

inline float angle(int k, int n) {
    float kf = static_cast<float>(k);
    // 2πk/n is computed in float with the product rounded before the divide. Another order or
    // double arithmetic could change the last bit and break the bit-for-bit comparison with the
    // fast version.
    float product = kf * 6.2831855f;
    float nf = static_cast<float>(n);
    return product / nf;
}

// Returns -1 on failure (output all zero), 0 on success.
inline int spectrum(const platform::SoftSoundView& pcm, int channel, int position, int windowSize,
                    std::vector<float>& output) {
    std::fill(output.begin(), output.end(), 0.0f);
    const int length = static_cast<int>(output.size());
    int n = 0;
    // The window must be exactly 2^8 to 2^14, and n becomes its log. Any other size leaves n at 0
    // and fails with the output already zeroed.
    for (int log = 8; log <= 14; ++log) {
        if (windowSize == 1 << log) n = log;
    }
    if (n == 0) return -1;
    const int frames = pcm.frames;
    if (position >= frames) return -1;
    const long start = position < 0 ? 0 : position;
    int size = 1 << n;
    // The window halves while it runs past the last frame, but never below 256: e.g. 300 frames
    // left gives 256, and 255 left fails at the next check.
    while (start + size > frames && size > 256) {
        size /= 2;
        --n;
    }
    if (start + size > frames) return -1;
    if (channel > 1) return -1;
    // A mono sound has no second channel to average, so the mean uses channel 0.
    if (pcm.format.channels == 1 && channel < 0) channel = 0;

    std::vector<float> re(size, 0.0f), im(size, 0.0f);
    const int align = pcm.format.blockAlign;
    for (int m = 0; m < size; ++m) {
        // Frames are blockAlign bytes apart, and 16-bit samples are little-endian and signed.
        const uint8_t* f = pcm.data + (start + m) * align;
        auto s16 = [&](int c) { return static_cast<int>(static_cast<int16_t>(f[2 * c] | (f[2 * c + 1] << 8))); };
        auto u8 = [&](int c) { return static_cast<int>(f[c]); };
        float x = 0.0f;
        if (pcm.format.bitsPerSample == 16) {
            // Summing both channels and scaling by 1/65536 is the mean scaled by 1/32768. For
            // 8-bit samples, 127 is taken as the zero level.
            x = channel < 0 ? static_cast<float>(s16(1) + s16(0)) * (1.0f / 65536.0f)
                            : static_cast<float>(s16(channel)) * (1.0f / 32768.0f);
        } else if (pcm.format.bitsPerSample == 8) {
            x = channel < 0 ? static_cast<float>((u8(1) - 127) + (u8(0) - 127)) * (1.0f / 256.0f)
                            : static_cast<float>(u8(channel) - 127) * (1.0f / 128.0f);
        }
        re[m] = x;
    }

    // Each stage pairs values half apart within each block. The lower value takes the sum, and the
    // upper takes the difference multiplied by cos θ - i sin θ. The results end in bit-reversed
    // order.
    for (int s = 1; s <= n; ++s) {
        const int half = size >> s;
        const int blocks = 1 << (s - 1);
        for (int block = 0; block < blocks; ++block) {
            const int base = block * 2 * half;
            for (int j = 0; j < half; ++j) {
                const int ia = base + j, ib = base + j + half;
                float ar = re[ia], ai = im[ia], br = re[ib], bi = im[ib];
                re[ia] = ar + br;
                im[ia] = ai + bi;
                float dr = ar - br, di = ai - bi;
                if (s < n) {
                    const int k = j * (1 << (s - 1));
                    const float theta = angle(k, size);
                    const float c = static_cast<float>(std::cos(static_cast<double>(theta)));
                    const float sn = static_cast<float>(std::sin(static_cast<double>(theta)));
                    float p1 = dr * c, p2 = di * sn, p3 = di * c, p4 = dr * sn;
                    re[ib] = p1 + p2;
                    im[ib] = p3 - p4;
                } else {
                    // In the last stage half is 1, so only j = 0 and k = 0 occur, whose twiddle is
                    // 1, and the difference is stored unchanged.
                    re[ib] = dr;
                    im[ib] = di;
                }
            }
        }
    }

    std::vector<int> table(size);
    table[0] = 0;
    for (int step = 0; step < n; ++step) {
        // The doubling rule: each step appends copies of the table so far plus the next-highest
        // reversed bit, e.g. for n = 3 the table grows 0, then 0 4, then 0 4 2 6, then 0 4 2 6 1 5
        // 3 7.
        for (int j = 0; j < (1 << step); ++j) table[(1 << step) + j] = table[j] + (1 << (n - 1 - step));
    }

    const int bins = size / 2;
    std::vector<float> mag(bins);
    // Dividing by half the window makes an on-bin tone of amplitude A read as A.
    const float hf = static_cast<float>(size) * 0.5f;
    for (int k = 0; k < bins; ++k) {
        float r = re[table[k]] / hf;
        float i = im[table[k]] / hf;
        float sum = r * r + i * i;
        mag[k] = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    }

    if (length == bins) {
        std::copy(mag.begin(), mag.end(), output.begin());
        return 0;
    }
    // Each entry takes e bins' worth of magnitude, where r is what is left of the current bin. For
    // example, 8192 bins over 16384 entries gives e = 0.5, so each bin feeds two entries. The t
    // guard stops float leftovers from pulling in another bin, and min keeps k inside the bins
    // when rounding asks for one past the last.
    const float e = static_cast<float>(bins) / static_cast<float>(length);
    const float t = 1e-7f;
    float v = 0.0f, r = 0.0f;
    int k = 0;
    for (int j = 0; j < length; ++j) {
        float need = e;
        if (need > t) {
            for (;;) {
                if (r < t) {
                    v = mag[std::min(k, bins - 1)];
                    k = k + 1;
                    r = r + 1.0f;
                }
                if (need < r) {
                    output[j] += need * v;
                    r = r - need;
                    break;
                }
                output[j] += r * v;
                need = need - r;
                r = 0.0f;
                if (!(need > t)) break;
            }
        }
        // Dividing by e turns the weighted sum into an average.
        output[j] = output[j] / e;
    }
    return 0;
}

}  // namespace reference
