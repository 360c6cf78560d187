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

// `samples` (interleaved) as an MP3 at 64 kbit/s whose first frame is the
// Info frame that the encoder fills in at the end.
std::vector<uint8_t> mp3WithInfo(int rate, int channels, const std::vector<int16_t>& samples) {
    testsupport::Mp3Recipe recipe;
    recipe.rate = rate;
    recipe.channels = channels;
    recipe.infoFrame = true;
    return testsupport::encodeMp3(recipe, samples);
}

// `mp3` with the frame count of its Info frame set to `claimedFrames`; empty
// when it has none.
std::vector<uint8_t> withClaimedFrames(std::vector<uint8_t> out, uint32_t claimedFrames) {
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

// A short mono MP3 of `samples` samples whose Info frame claims `claimedFrames`.
std::vector<uint8_t> mp3WithClaimedFrames(int samples, uint32_t claimedFrames) {
    return withClaimedFrames(mp3WithInfo(kRate, 1, testsupport::sineSamples(kRate, 1, samples, 440.0, 9000.0 / 32767.0)),
                             claimedFrames);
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


// A file that holds fewer frames than its Info frame claims (a song cut
// short, a partial download) still starts where the encoder's delay ends:
// every sample it holds is the sample the whole song has there. Songs whose
// claim passes what is set aside on the claim alone have their frames
// counted; that count must change nothing of the sound.
TEST(Mp3SizeClaim, AFileHoldingLessThanItsHeaderClaimsDecodesToTheWholeSongsFirstSamples) {
    // Seven minutes of 44.1 kHz stereo: 74 MB of samples, past what the
    // claim alone earns.
    const std::vector<uint8_t> song =
        mp3WithInfo(kRate, 2, testsupport::sineSamples(kRate, 2, 7 * 60 * kRate, 440.0, 0.3));
    const std::vector<uint8_t> shortSong =
        mp3WithInfo(kRate, 1, testsupport::sineSamples(kRate, 1, 45 * kSamplesPerFrame, 440.0, 0.3));
    ASSERT_FALSE(song.empty());
    ASSERT_FALSE(shortSong.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> whole;
        std::vector<uint8_t> held;
        int heldAtLeast;  // sample frames
    };
    const Case cases[] = {
        {"a seven-minute song cut in half", song,
         std::vector<uint8_t>(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(song.size() / 2)),
         7 * 60 * kRate / 2 - 4 * kSamplesPerFrame},
        {"47 frames whose header claims 1,114,112", shortSong, withClaimedFrames(shortSong, 1114112),
         45 * kSamplesPerFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto whole = platform::detail::decodeSoundFile(c.whole.data(), c.whole.size());
        const auto held = platform::detail::decodeSoundFile(c.held.data(), c.held.size());
        ASSERT_TRUE(whole);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->format.channels, whole->format.channels);
        ASSERT_GE(held->frames, c.heldAtLeast);
        // The whole song's padding at its end is trimmed by its own
        // header, so only the samples both have are compared.
        const std::size_t common = std::min(held->bytes.size(), whole->bytes.size());
        const auto firstDifference =
            std::mismatch(held->bytes.begin(), held->bytes.begin() + static_cast<std::ptrdiff_t>(common),
                          whole->bytes.begin());
        EXPECT_EQ(firstDifference.first - held->bytes.begin(), static_cast<std::ptrdiff_t>(common))
            << "the first byte that differs";
    }
}

}  // namespace
