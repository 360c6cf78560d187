// The mixer on its own: the play cursor follows what the listener hears, not
// what has been rendered into the device's buffer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/detail/audio_mixer.h"
#include "sound_fixtures.h"

namespace {

using platform::detail::FramePosition;
using platform::detail::kFractionBits;
using platform::detail::Mixer;
using platform::detail::PcmData;
using platform::detail::VoiceRef;

int64_t heardFrames(Mixer& mixer, VoiceRef ref) {
    FramePosition at = 0;
    EXPECT_TRUE(mixer.heardPosition(ref, &at));
    return static_cast<int64_t>(at >> kFractionBits);
}

// The device holds one buffer of 1024 frames after every render; a query
// right after a render lies a whole buffer behind it.
TEST(SoundMixer, CursorLagsTheRenderedPositionByTheDevicesBuffer) {
    Mixer mixer;
    mixer.reset(48000, 1024);
    const PcmData pcm = soundtest::silence(48000, 48000);
    VoiceRef voice;
    ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, true, {}, &voice));
    std::vector<float> out(2 * 1024);
    mixer.render(out.data(), 1024);
    EXPECT_LE(heardFrames(mixer, voice), 2);  // nothing heard yet
    mixer.render(out.data(), 1024);
    mixer.render(out.data(), 1024);
    EXPECT_NEAR(heardFrames(mixer, voice), 2048, 2);

    // A loop restart shows as 0 once it is heard, not when it is rendered.
    const PcmData shortLoop = soundtest::silence(48000, 1500);
    VoiceRef loop;
    ASSERT_TRUE(mixer.start(&shortLoop, 0, 1.0f, true, {}, &loop));
    mixer.render(out.data(), 1024);
    mixer.render(out.data(), 1024);  // rendered 2048: already 548 into the second round
    EXPECT_NEAR(heardFrames(mixer, loop), 1024, 2);
    mixer.render(out.data(), 1024);  // heard 2048, that is 548 into the second round
    EXPECT_NEAR(heardFrames(mixer, loop), 548, 2);
}

TEST(SoundMixer, ARestartedVoiceLeavesOldReferencesBehind) {
    Mixer mixer;
    mixer.reset(48000, 0);
    const PcmData pcm = soundtest::silence(24000, 24000);
    VoiceRef first;
    ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, false, {}, &first));
    VoiceRef again;
    ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, false, first, &again));
    EXPECT_EQ(again.slot, first.slot);
    EXPECT_FALSE(mixer.isActive(first));
    EXPECT_TRUE(mixer.isActive(again));
    mixer.skip(48000 - 1);
    EXPECT_TRUE(mixer.isActive(again));
    mixer.skip(2);
    EXPECT_FALSE(mixer.isActive(again));  // 24000 frames at half the rate: 48000 output frames
    EXPECT_FALSE(mixer.stop(first, nullptr));
    EXPECT_TRUE(mixer.stop(again, nullptr));
    EXPECT_FALSE(mixer.stop(again, nullptr));
}

TEST(SoundMixer, RefusesWhenEveryVoiceIsBusy) {
    Mixer mixer;
    mixer.reset(48000, 0);
    const PcmData pcm = soundtest::silence(48000, 100);
    VoiceRef ref;
    for (int i = 0; i < Mixer::kMaxVoices; ++i) ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, true, {}, &ref));
    EXPECT_FALSE(mixer.start(&pcm, 0, 1.0f, true, {}, &ref));
    ASSERT_TRUE(mixer.stop(ref, nullptr));
    EXPECT_TRUE(mixer.start(&pcm, 0, 1.0f, true, {}, &ref));
}

}  // namespace
