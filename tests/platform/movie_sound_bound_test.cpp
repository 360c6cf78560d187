// A movie's Vorbis sound track is bounded as it decodes: a track whose PCM
// would pass the bound is refused whole (the movie then plays silent), not
// cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/detail/audio_pcm.h"
#include "support/media_files.h"

namespace {

// A short movie whose sound track is two seconds of a tone.
std::vector<uint8_t> movieWithTwoSecondsOfSound() {
    testsupport::MovieRecipe recipe;
    recipe.withSound = true;
    recipe.soundSeconds = 2.0;
    return testsupport::encodeMovie(recipe);
}

TEST(MovieSoundBound, ATrackOneByteLongerThanTheBoundIsRefusedNotCut) {
    const std::vector<uint8_t> ogg = movieWithTwoSecondsOfSound();
    ASSERT_FALSE(ogg.empty());
    const auto whole = platform::detail::decodeVorbisTrack(ogg, testsupport::kMovieSoundSerial);
    ASSERT_TRUE(whole);
    ASSERT_GE(whole->frames, 2 * 44100 - 2048);
    const uint64_t bytes = whole->bytes.size();
    EXPECT_FALSE(platform::detail::decodeVorbisTrack(ogg, testsupport::kMovieSoundSerial, bytes - 1));
    EXPECT_FALSE(platform::detail::decodeVorbisTrack(ogg, testsupport::kMovieSoundSerial, bytes / 2));
    const auto atBound = platform::detail::decodeVorbisTrack(ogg, testsupport::kMovieSoundSerial, bytes);
    ASSERT_TRUE(atBound);
    EXPECT_EQ(atBound->frames, whole->frames);
    EXPECT_LE(atBound->bytes.capacity(), bytes) << "room set aside past the bound";
}

}  // namespace
