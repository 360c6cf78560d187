// An MP3 whose Info header lies about its length: what the decoder sets
// aside must follow the bytes at hand, not the claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/detail/audio_pcm.h"
#include "sound_fixtures.h"
#include "support/media_files.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSamplesPerFrame = 1152;

// A short mono MP3 at 64 kbit/s whose first frame is the Info frame that
// the encoder fills in at the end, with its frame count set to `claimedFrames`.
std::vector<uint8_t> mp3WithClaimedFrames(int samples, uint32_t claimedFrames) {
    testsupport::Mp3Recipe recipe;
    recipe.rate = kRate;
    recipe.infoFrame = true;
    std::vector<uint8_t> out = testsupport::encodeMp3(recipe, testsupport::sineSamples(kRate, 1, samples, 440.0, 9000.0 / 32767.0));
    const std::size_t tagSize = std::min<std::size_t>(out.size(), 2048);
    // "Info", then big-endian flags, then the frame count when flag bit 0 is set.
    for (std::size_t at = 4; at + 12 <= tagSize; ++at) {
        if (std::memcmp(out.data() + at, "Info", 4) != 0 && std::memcmp(out.data() + at, "Xing", 4) != 0) continue;
        if ((out[at + 7] & 1) == 0) return {};
        for (int i = 0; i < 4; ++i) out[at + 8 + i] = static_cast<uint8_t>(claimedFrames >> (24 - 8 * i));
        return out;
    }
    return {};
}

TEST(Mp3SizeClaim, HugeClaimedLengthDecodesWithinABoundOfTheFileSize) {
    // Two audio frames' worth of samples: with the Info frame and the
    // encoder's padding, a file of well under a kilobyte.
    const std::vector<uint8_t> mp3 = mp3WithClaimedFrames(kSamplesPerFrame, 1114112);
    ASSERT_FALSE(mp3.empty());
    ASSERT_LT(mp3.size(), 1200u);
    const int maxFrames = static_cast<int>(mp3.size() / 100 + 1) * kSamplesPerFrame;

    // The claim alone would ask for 2.5 GB; 256 MB of room is far more than
    // the file can make.
    const int code = soundtest::exitCodeWithin(256L << 20, [&] {
        const auto pcm = platform::detail::decodeSoundFile(mp3.data(), mp3.size());
        if (!pcm) return 1;
        if (pcm->frames <= 0 || pcm->frames > maxFrames) return 2;
        if (pcm->bytes.capacity() > static_cast<std::size_t>(maxFrames) * 2 * 2) return 4;
        return 0;
    });
    ASSERT_NE(code, -1) << "the decoder crashed";
    EXPECT_EQ(code, 0) << "1: refused, 2: frame count beyond the file, 4: buffer beyond the file, 98: threw";
}

TEST(Mp3SizeClaim, ShortClaimedLengthStillDecodesEverything) {
    // A header that claims less than the file holds: the buffer grows as
    // decoding proves more.
    const int samples = 40 * kSamplesPerFrame;
    const std::vector<uint8_t> honest = mp3WithClaimedFrames(samples, 41);
    const std::vector<uint8_t> shortClaim = mp3WithClaimedFrames(samples, 1);
    ASSERT_FALSE(honest.empty());
    ASSERT_FALSE(shortClaim.empty());
    const auto a = platform::detail::decodeSoundFile(honest.data(), honest.size());
    const auto b = platform::detail::decodeSoundFile(shortClaim.data(), shortClaim.size());
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_GE(b->frames, samples - kSamplesPerFrame);
}

}  // namespace
