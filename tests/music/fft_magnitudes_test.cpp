/*
 * Checks getPcmSpectrum, which turns a window of PCM frames into magnitudes spread over an output
 * array, against reference::spectrum bit for bit, then pins down its rules with made-up sounds: a
 * tone on a bin, silence, a window that halves near the end, negative positions, failures that
 * zero the output, unread sample widths and damaged records. It also checks bitReverseTable and
 * the handle-based getSoftSoundSpectrum and getSoundPlayFrame. spectrumOf passes a buffer's view
 * and an output vector's size, so each case only states channel, position and window.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "music/fft_magnitudes.h"
#include "support/headless_kit.h"
#include "support/pcm_fixture.h"
#include "reference_fft.h"

namespace {

// memcmp compares the float bits, so this is stricter than ==: 0.0 and -0.0 differ. The size check
// comes first so memcmp never reads past the shorter vector.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Exact comparison: failures must write true zeros, not small values.
bool allZero(const std::vector<float>& v) {
    for (float x : v) {
        if (x != 0.0f) return false;
    }
    return true;
}

// The output length is out.size(), which decides how bins are spread over the entries.
int spectrumOf(const PcmBuffer& pcm, int channel, int position, int window, std::vector<float>& out) {
    return getPcmSpectrum(pcm.view(), channel, position, window, out.data(), static_cast<int>(out.size()));
}

TEST(SpectrumTest, MatchesPlainTransformBitForBit) {
    Noise noise(12345);
    const PcmBuffer stereo16 = makePcm(2, 16, 40000, [&](int, int) { return noise.int16(); });
    const PcmBuffer mono16 = makePcm(1, 16, 20000, [&](int, int) { return noise.int16(); });
    const PcmBuffer stereo8 = makePcm(2, 8, 20000, [&](int, int) { return noise.uint8(); });
    const PcmBuffer quad16 = makePcm(4, 16, 20000, [&](int, int) { return noise.int16(); });

    struct Case {
        const PcmBuffer* pcm;
        int channel, position, window, length;
    };
    // The cases cover the two-channel mean (-1) and single channels, windows from 256 to 16384,
    // lengths equal to, below and above the bin count, and positions near the end: 40000 - 10000
    // leaves 10000 frames, so the window halves to 8192, and 40000 - 300 drops it to 256. They
    // also cover 8-bit and four-channel sounds.
    const Case cases[] = {
        {&stereo16, -1, 0, 16384, 16384},     {&stereo16, -1, 1234, 16384, 16384},
        {&stereo16, 0, 777, 16384, 16384},    {&stereo16, 1, 5000, 8192, 16384},
        {&stereo16, -1, 100, 4096, 2048},     {&stereo16, -1, 3, 256, 128},
        {&stereo16, -1, 9, 1024, 16384},      {&stereo16, -1, 40000 - 10000, 16384, 16384},
        {&stereo16, -1, 40000 - 300, 16384, 16384}, {&stereo16, -1, 17, 2048, 1000},
        {&stereo16, -1, 17, 512, 3},          {&mono16, -1, 10, 16384, 16384},
        {&mono16, 0, 2500, 8192, 4096},       {&stereo8, -1, 0, 16384, 16384},
        {&stereo8, 1, 64, 2048, 16384},       {&quad16, -1, 11, 4096, 16384},
        {&quad16, 1, 11, 4096, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " position " << c.position << " window "
                                        << c.window << " length " << c.length);
        // Filled with -1 so any entry the function leaves unwritten shows up as a mismatch.
        std::vector<float> ours(c.length, -1.0f), theirs(c.length);
        ASSERT_EQ(reference::spectrum(c.pcm->view(), c.channel, c.position, c.window, theirs), 0);
        ASSERT_EQ(spectrumOf(*c.pcm, c.channel, c.position, c.window, ours), 0);
        EXPECT_TRUE(sameBits(ours, theirs));
    }
}

TEST(SpectrumTest, ToneOnBinShowsItsAmplitudeInTwoEntries) {
    const int k0 = 1000;
    const double amplitude = 0.5;
    const PcmBuffer pcm = makePcm(2, 16, 16384, [&](int m, int) { return toneSample(m, k0, 16384, amplitude); });
    std::vector<float> out(16384);
    ASSERT_EQ(spectrumOf(pcm, -1, 0, 16384, out), 0);
    // With 16384 entries over 8192 bins, each bin fills two entries, so bin 1000 lands in entries
    // 2000 and 2001. Magnitudes are divided by half the window, so an on-bin tone reads as its own
    // amplitude.
    EXPECT_NEAR(out[2 * k0], amplitude, 1e-4);
    EXPECT_EQ(out[2 * k0], out[2 * k0 + 1]);
    for (int i = 0; i < 16384; ++i) {
        // An on-bin tone leaks into no other bin, so every other entry stays near zero.
        if (i / 2 != k0) {
            EXPECT_LT(out[i], 1e-3) << i;
        }
    }
    // Identical channels: the mean is the channel itself.
    std::vector<float> left(16384);
    ASSERT_EQ(spectrumOf(pcm, 0, 0, 16384, left), 0);
    EXPECT_TRUE(sameBits(out, left));
}

TEST(SpectrumTest, MonoSoundUsesItsOnlyChannelForTheMean) {
    // A 4096 window gives 2048 bins and 2048 entries, one entry per bin, so the tone at bin 40
    // shows in entry 40.
    const PcmBuffer mono = makePcm(1, 16, 4096, [](int m, int) { return toneSample(m, 40, 4096, 0.25); });
    std::vector<float> mean(2048), zero(2048);
    ASSERT_EQ(spectrumOf(mono, -1, 0, 4096, mean), 0);
    ASSERT_EQ(spectrumOf(mono, 0, 0, 4096, zero), 0);
    EXPECT_TRUE(sameBits(mean, zero));
    EXPECT_NEAR(mean[40], 0.25, 1e-4);
}

TEST(SpectrumTest, EightBitSilenceSitsJustAboveZeroLevel) {
    const PcmBuffer pcm = makePcm(2, 8, 16384, [](int, int) { return 128; });
    std::vector<float> out(16384, 5.0f);
    ASSERT_EQ(spectrumOf(pcm, -1, 0, 16384, out), 0);
    // Each 8-bit sample is read as its value minus 127, so 128 gives 1/128 in each channel and
    // 1/128 as their mean. The first bin sums 16384 of these to 128, and dividing by half the
    // window (8192) gives 0.015625, shown in entries 0 and 1.
    EXPECT_EQ(out[0], 0.015625f);
    EXPECT_EQ(out[1], 0.015625f);
    for (int i = 2; i < 16384; ++i) ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(SpectrumTest, WindowShrinksNearTheEnd) {
    const int frames = 50000;
    Noise noise(7);
    const PcmBuffer pcm = makePcm(2, 16, frames, [&](int, int) { return noise.int16(); });

    struct Case {
        int framesLeft, window;
    };
    // 10000 frames left gives 8192 and 300 gives 256. 16384 fits exactly, while 16383 is one short
    // and halves to 8192.
    for (const Case c : {Case{10000, 8192}, Case{300, 256}, Case{16384, 16384}, Case{16383, 8192}}) {
        SCOPED_TRACE(c.framesLeft);
        const int position = frames - c.framesLeft;
        std::vector<float> out(16384);
        ASSERT_EQ(spectrumOf(pcm, -1, position, 16384, out), 0);
        // Each bin of the shorter window fills 32768 / window entries.
        std::vector<float> bins(c.window / 2);
        ASSERT_EQ(spectrumOf(pcm, -1, position, c.window, bins), 0);
        // The 16384 entries spread over window / 2 bins, e.g. window 8192 has 4096 bins, each
        // filling 4 entries.
        const int spread = 32768 / c.window;
        for (int i = 0; i < 16384; ++i) ASSERT_EQ(out[i], bins[i / spread]) << i;
    }

    std::vector<float> out(16384, 3.0f);
    // 100 frames is less than the smallest window of 256, so the call fails and zeroes the output.
    EXPECT_EQ(spectrumOf(pcm, -1, frames - 100, 16384, out), -1);
    EXPECT_TRUE(allZero(out));
}

TEST(SpectrumTest, FailuresClearTheOutput) {
    Noise noise(99);
    const PcmBuffer pcm = makePcm(2, 16, 20000, [&](int, int) { return noise.int16(); });
    const PcmBuffer mono = makePcm(1, 16, 20000, [&](int, int) { return noise.int16(); });
    struct Case {
        const char* what;
        const PcmBuffer* pcm;
        int channel, position, window;
    };
    // Each case breaks one rule: a window that is not a power of two or is outside 256 to 16384, a
    // channel above 1, a position at or past the end, 255 frames left, or channel 1 of a mono
    // sound.
    const Case cases[] = {
        {"window 1000", &pcm, -1, 0, 1000},
        {"window 32768", &pcm, -1, 0, 32768},
        {"window 128", &pcm, -1, 0, 128},
        {"channel 2", &pcm, 2, 0, 16384},
        {"position at the end", &pcm, -1, 20000, 16384},
        {"position past the end", &pcm, -1, INT_MAX, 16384},
        {"fewer than 256 frames left", &pcm, -1, 20000 - 255, 16384},
        {"second channel of a mono sound", &mono, 1, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pre-filled with 3 so a failure that leaves the output alone is caught.
        std::vector<float> out(16384, 3.0f);
        EXPECT_EQ(spectrumOf(*c.pcm, c.channel, c.position, c.window, out), -1);
        EXPECT_TRUE(allZero(out));
    }
}

TEST(SpectrumTest, NegativePositionStartsAtTheFirstFrame) {
    Noise noise(5);
    const PcmBuffer pcm = makePcm(2, 16, 20000, [&](int, int) { return noise.int16(); });
    std::vector<float> fromMinusOne(16384), fromZero(16384);
    // A negative position is clamped to the first frame, so -1 and 0 must agree bit for bit.
    ASSERT_EQ(spectrumOf(pcm, -1, -1, 16384, fromMinusOne), 0);
    ASSERT_EQ(spectrumOf(pcm, -1, 0, 16384, fromZero), 0);
    EXPECT_TRUE(sameBits(fromMinusOne, fromZero));
}

TEST(SpectrumTest, OtherSampleWidthsGiveSilence) {
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        PcmBuffer pcm;
        pcm.format = pcmFormat(2, bits);
        pcm.format.formatTag = bits == 32 ? 3 : 1;
        pcm.frames = 20000;
        // The bytes are non-zero, so all-zero output shows that samples of these widths are not
        // read, while the call still succeeds.
        pcm.bytes.assign(static_cast<std::size_t>(pcm.frames) * pcm.format.blockAlign, 0x55);
        std::vector<float> out(16384, 3.0f);
        EXPECT_EQ(spectrumOf(pcm, -1, 0, 16384, out), 0);
        EXPECT_TRUE(allZero(out));
    }
}

TEST(SpectrumTest, BrokenRecordsAreReadSafely) {
    Noise noise(3);
    PcmBuffer pcm = makePcm(2, 16, 20000, [&](int, int) { return noise.int16(); });

    // A record that claims more frames than its samples hold is read only as
    // far as the samples go: the window shrinks at the real end.
    PcmBuffer shortData = pcm;
    // The record claims 40000 frames but its bytes hold 20000. At 19000 only 1000 real frames
    // remain, so the window shrinks to 512, just as in the true buffer.
    shortData.frames = 40000;
    std::vector<float> claimed(16384), real(16384);
    ASSERT_EQ(spectrumOf(shortData, -1, 19000, 16384, claimed), 0);
    ASSERT_EQ(spectrumOf(pcm, -1, 19000, 16384, real), 0);
    EXPECT_TRUE(sameBits(claimed, real));
    std::vector<float> out(16384, 3.0f);
    // Position 30000 is inside the claimed frames but past the real samples, so the call fails.
    EXPECT_EQ(spectrumOf(shortData, -1, 30000, 16384, out), -1);
    EXPECT_TRUE(allZero(out));

    PcmBuffer noAlign = pcm;
    noAlign.format.blockAlign = 0;
    out.assign(16384, 3.0f);
    EXPECT_EQ(spectrumOf(noAlign, -1, 0, 16384, out), -1);
    EXPECT_TRUE(allZero(out));

    // A frame too small for two 16-bit samples.
    PcmBuffer narrow = pcm;
    // Two bytes per frame cannot hold two 16-bit samples, so the record is rejected rather than
    // read across frames.
    narrow.format.blockAlign = 2;
    out.assign(16384, 3.0f);
    EXPECT_EQ(spectrumOf(narrow, -1, 0, 16384, out), -1);
    EXPECT_TRUE(allZero(out));

    // A negative length fails, and a null output with a non-zero length fails. A null output with
    // length 0 succeeds because there is nothing to write.
    EXPECT_EQ(getPcmSpectrum(pcm.view(), -1, 0, 16384, out.data(), -1), -1);
    EXPECT_EQ(getPcmSpectrum(pcm.view(), -1, 0, 16384, nullptr, 16), -1);
    EXPECT_EQ(getPcmSpectrum(pcm.view(), -1, 0, 16384, nullptr, 0), 0);
}

TEST(SpectrumTest, OutputLengthsThatDoNotDivideEvenly) {
    // At these lengths the running sums may ask for a little more than the
    // last bin; the result still covers every bin and stays finite.
    Noise noise(11);
    const PcmBuffer pcm = makePcm(2, 16, 20000, [&](int, int) { return noise.int16(); });
    for (int length : {16383, 16385, 3000, 7, 1, 100000}) {
        SCOPED_TRACE(length);
        std::vector<float> ours(length), theirs(length);
        ASSERT_EQ(spectrumOf(pcm, -1, 0, 16384, ours), 0);
        ASSERT_EQ(reference::spectrum(pcm.view(), -1, 0, 16384, theirs), 0);
        EXPECT_TRUE(sameBits(ours, theirs));
        for (float v : ours) ASSERT_TRUE(std::isfinite(v) && v >= 0.0f);
    }
    // One output averages the whole spectrum.
    std::vector<float> bins(8192), one(1);
    // With one entry, every bin is taken once and the sum is divided by the bin count, giving the
    // mean. The tolerance is relative because the float sum and the double sum round differently.
    ASSERT_EQ(spectrumOf(pcm, -1, 0, 16384, bins), 0);
    ASSERT_EQ(spectrumOf(pcm, -1, 0, 16384, one), 0);
    double mean = 0;
    for (float v : bins) mean += v;
    EXPECT_NEAR(one[0], mean / 8192, 1e-3 * std::abs(mean / 8192));
}

TEST(SpectrumTest, BitReverseTables) {
    // Orders 8 to 14 match windows 256 to 16384. A second call must return the same pointer, and
    // each entry is checked against n bits reversed one by one, e.g. n = 8, k = 1 gives 128.
    for (int n = 8; n <= 14; ++n) {
        const int32_t* table = bitReverseTable(n);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table, bitReverseTable(n));
        for (int k = 0; k < (1 << n); ++k) {
            int reversed = 0;
            for (int bit = 0; bit < n; ++bit) reversed |= ((k >> bit) & 1) << (n - 1 - bit);
            ASSERT_EQ(table[k], reversed) << n << " " << k;
        }
    }
    EXPECT_EQ(bitReverseTable(7), nullptr);
    EXPECT_EQ(bitReverseTable(15), nullptr);
}

TEST(SpectrumTest, InvalidHandlesLeaveTheOutputAlone) {
    std::vector<float> out(16384, 3.0f);
    for (int handle : {-1, 0, 12345, INT_MAX}) {
        // None of these handles is valid. Both calls return -1 and write nothing, unlike
        // getPcmSpectrum's failures, which zero the output.
        EXPECT_EQ(getSoftSoundSpectrum(handle, -1, 0, 16384, out.data(), 16384), -1);
        EXPECT_EQ(getSoundPlayFrame(handle), -1);
    }
    for (float v : out) ASSERT_EQ(v, 3.0f);
}

TEST(SpectrumTest, SoftSoundHandleGivesTheSameAsItsSamples) {
    Noise noise(21);
    const PcmBuffer pcm = makePcm(2, 16, 20000, [&](int, int) { return noise.int16(); });
    const int handle = platform::makeSoftSound(pcm.format, pcm.bytes.data(), pcm.bytes.size());
    // Skips rather than fails where soft sounds cannot be made.
    SKIP_UNLESS_STARTED(handle != -1, "soft sounds cannot be made here");
    std::vector<float> viaHandle(16384), direct(16384);
    EXPECT_EQ(getSoftSoundSpectrum(handle, -1, 512, 16384, viaHandle.data(), 16384), 0);
    ASSERT_EQ(spectrumOf(pcm, -1, 512, 16384, direct), 0);
    EXPECT_TRUE(sameBits(viaHandle, direct));
    platform::deleteSoftSound(handle);
    std::vector<float> untouched(16384, 3.0f);
    // A deleted handle fails, and the output keeps its 3.
    EXPECT_EQ(getSoftSoundSpectrum(handle, -1, 512, 16384, untouched.data(), 16384), -1);
    EXPECT_EQ(untouched[0], 3.0f);
}

}  // namespace
