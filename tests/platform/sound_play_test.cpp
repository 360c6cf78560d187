// Playing sounds: sharing of decoded samples, play / stop / volume, the play
// cursor on the kit's clock, overlapping buffers, the pitch after
// resampling, and bad handles.
#include <algorithm>
#include <chrono>
#include <thread>

#include "sound_fixtures.h"

namespace {

using namespace soundtest;
using platform::PlayMode;
using platform::SoftSoundView;

// SoundPlay builds sounds from sine PCM, mixes output frames by hand through mixSoundFrames and
// reads cursors in frames. Time moves only when a test calls advanceMs.
class SoundPlay : public ClockAudio {
protected:
    // A one-channel 16-bit sound of `frames` frames of a sine.
    int makeSound(int rate, int frames, int buffers = 3, int channels = 1, double amplitude = 0.5) {
        // The soft sound is deleted as soon as the playable sound exists. This works because the
        // playable sound keeps the shared samples alive, and a failed make passes -1 on to the
        // caller.
        const std::vector<uint8_t> pcm = sinePcm(16, channels, rate, frames, 1000.0, amplitude);
        const int soft = platform::makeSoftSound(pcmFormat(16, channels, rate), pcm.data(), pcm.size());
        const int sound = platform::makeSoundFromSoftSound(soft, buffers);
        platform::deleteSoftSound(soft);
        return sound;
    }
    // Output is interleaved stereo, two floats a frame. mixSoundFrames returns 0 only while no
    // device does the rendering.
    std::vector<float> mix(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_EQ(platform::mixSoundFrames(out.data(), frames), 0);
        return out;
    }
    // peak is the largest absolute sample, and exactly 0 for silence.
    static float peak(const std::vector<float>& v) {
        float p = 0.0f;
        for (float x : v) p = std::max(p, std::abs(x));
        return p;
    }
    // The cursor is in bytes, so it is divided by the block align: 2 for 16-bit mono and 4 for
    // 16-bit stereo.
    int64_t cursorFrames(int sound, int blockAlign = 2) { return platform::soundPlayCursorBytes(sound) / blockAlign; }
};

TEST_F(SoundPlay, PlayableSoundSharesTheSoftSoundsSamplesAndOutlivesIt) {
    const std::vector<uint8_t> pcm = sinePcm(16, 2, 44100, 44100, 1000.0, 0.5);
    const int soft = platform::makeSoftSound(pcmFormat(16, 2, 44100), pcm.data(), pcm.size());
    ASSERT_NE(soft, -1);
    const int sound = platform::makeSoundFromSoftSound(soft, 3);
    ASSERT_NE(sound, -1);
    SoftSoundView softView, soundView;
    ASSERT_TRUE(platform::softSoundView(soft, &softView));
    ASSERT_TRUE(platform::soundSampleView(sound, &soundView));
    EXPECT_EQ(softView.data, soundView.data);  // one copy of the song, not two
    EXPECT_EQ(softView.frames, soundView.frames);

    // Once the soft sound is deleted, its handle is dead: the view fails and a second delete gives
    // -1. The playable sound still sees the same samples.
    ASSERT_EQ(platform::deleteSoftSound(soft), 0);
    EXPECT_FALSE(platform::softSoundView(soft, &softView));
    EXPECT_EQ(platform::deleteSoftSound(soft), -1);
    ASSERT_TRUE(platform::soundSampleView(sound, &soundView));
    // softView.data still holds the pointer read before the delete.
    EXPECT_EQ(soundView.data, softView.data);
    EXPECT_EQ(std::memcmp(soundView.data, pcm.data(), pcm.size()), 0);

    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    EXPECT_EQ(platform::isSoundPlaying(sound), 1);
    // A 0.5-amplitude sine should peak above 0.4 within 4800 mixed frames.
    EXPECT_GT(peak(mix(4800)), 0.4f);
}

TEST_F(SoundPlay, PlayStopAndTheEndOfASound) {
    const int sound = makeSound(48000, 4800);  // 100 ms
    ASSERT_NE(sound, -1);
    EXPECT_EQ(platform::isSoundPlaying(sound), 0);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    EXPECT_EQ(platform::isSoundPlaying(sound), 1);
    ASSERT_EQ(platform::stopSound(sound), 0);
    EXPECT_EQ(platform::isSoundPlaying(sound), 0);
    // A stopped sound mixes to exact silence.
    EXPECT_EQ(peak(mix(480)), 0.0f);

    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    // The sound lasts 100 ms, so it still plays at 99 ms and has ended by 101 ms. A finished
    // one-shot reports its cursor as 0.
    advanceMs(99);
    EXPECT_EQ(platform::isSoundPlaying(sound), 1);
    advanceMs(2);
    EXPECT_EQ(platform::isSoundPlaying(sound), 0);
    EXPECT_EQ(platform::soundPlayCursorBytes(sound), 0);

    // A loop still plays after 1000 ms, ten times its length.
    ASSERT_EQ(platform::playSound(sound, PlayMode::Loop, true), 0);
    advanceMs(1000);
    EXPECT_EQ(platform::isSoundPlaying(sound), 1);
    EXPECT_EQ(platform::stopSound(sound), 0);
    EXPECT_EQ(platform::isSoundPlaying(sound), 0);
}

TEST_F(SoundPlay, CursorFollowsTheClockAndALoopReturnsToZero) {
    const int sound = makeSound(44100, 44100, 3, 2);  // one second, stereo
    ASSERT_NE(sound, -1);
    EXPECT_EQ(platform::soundPlayCursorBytes(sound), 0);  // never started
    ASSERT_EQ(platform::playSound(sound, PlayMode::Loop, true), 0);
    EXPECT_EQ(cursorFrames(sound, 4), 0);
    advanceMs(100);
    // 100 ms at 44100 Hz is 4410 frames and 950 ms is 41895. At 1050 ms it is 46305 - 44100 =
    // 2205.
    EXPECT_NEAR(cursorFrames(sound, 4), 4410, 1);
    EXPECT_EQ(platform::soundPlayCursorBytes(sound) % 4, 0);  // whole frames
    advanceMs(850);
    EXPECT_NEAR(cursorFrames(sound, 4), 41895, 1);
    advanceMs(100);  // 1.05 s: the loop has started again
    EXPECT_NEAR(cursorFrames(sound, 4), 2205, 1);
    advanceMs(10 * 1000);
    // At 11050 ms, 487305 frames less eleven whole loops leaves 2205 again. The wider tolerance
    // allows for rounding over the longer run.
    EXPECT_NEAR(cursorFrames(sound, 4), 2205, 2);
    EXPECT_EQ(platform::isSoundPlaying(sound), 1);
}

TEST_F(SoundPlay, StoppedCursorStaysAndPlayingOnResumesThere) {
    const int sound = makeSound(48000, 48000);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    advanceMs(200);
    ASSERT_EQ(platform::stopSound(sound), 0);
    // 200 ms at 48000 Hz is 9600 frames. Stopping keeps that position while time goes on.
    EXPECT_EQ(cursorFrames(sound), 9600);
    advanceMs(300);
    EXPECT_EQ(cursorFrames(sound), 9600);
    // Playing with `false` resumes there, so 100 ms later the cursor is 9600 + 4800 = 14400.
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, false), 0);
    advanceMs(100);
    EXPECT_EQ(cursorFrames(sound), 14400);
    // While it plays, "go on" leaves it alone; "from the start" restarts.
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, false), 0);
    EXPECT_EQ(cursorFrames(sound), 14400);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    EXPECT_EQ(cursorFrames(sound), 0);
}

TEST_F(SoundPlay, BuffersOverlapAndTheOldestIsTheOneRestarted) {
    const int sound = makeSound(48000, 48000, 2, 1, 0.25);  // one second, two buffers
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);  // buffer A at 0 ms
    // one is the peak of a single buffer at 0.25 amplitude, the reference for the overlap checks.
    const float one = peak(mix(480));
    advanceMs(100);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);  // buffer B at 100 ms
    EXPECT_EQ(cursorFrames(sound), 0);  // the cursor follows the latest start
    advanceMs(100);
    // 100 ms after B started, the cursor is 4800 frames.
    EXPECT_EQ(cursorFrames(sound), 4800);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);  // both busy: A again at 200 ms
    EXPECT_EQ(cursorFrames(sound), 0);
    // At 1050 ms B (started at 100) and the restarted A still play, in
    // phase: 1000 Hz repeats every 48 frames.
    advanceMs(850);
    // A was restarted 100 ms after B, which is 4800 frames or exactly 100 periods of 1000 Hz. So
    // the two waves add to twice one.
    EXPECT_NEAR(peak(mix(48)), 2 * one, 0.02f);
    // At 1150 ms only A is left.
    advanceMs(100);
    EXPECT_EQ(platform::isSoundPlaying(sound), 1);
    EXPECT_NEAR(peak(mix(48)), one, 0.02f);
    advanceMs(100);
    EXPECT_EQ(platform::isSoundPlaying(sound), 0);
}

TEST_F(SoundPlay, VolumeIsLogarithmicStaysOnTheHandleAndReachesPlayingBuffers) {
    const int sound = makeSound(48000, 48000, 3, 1, 0.5);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Loop, true), 0);
    const float full = peak(mix(480));
    ASSERT_GT(full, 0.45f);
    struct Case {
        int volume;
        float ratio;
    };
    // Equal steps in decibels: 255 is 0 dB, 204 is -8 dB, 153 is -16 dB.
    const Case cases[] = {{255, 1.0f}, {204, 0.398107f}, {153, 0.158489f}, {0, 0.0f}, {-5, 0.0f}, {999, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(platform::setSoundVolume(sound, c.volume), 0);
        EXPECT_NEAR(peak(mix(480)) / full, c.ratio, 0.005f);
    }
    // The volume is kept on the handle, so a restarted buffer plays at 204 without being set
    // again.
    ASSERT_EQ(platform::setSoundVolume(sound, 204), 0);
    ASSERT_EQ(platform::stopSound(sound), 0);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    EXPECT_NEAR(peak(mix(480)) / full, 0.398107f, 0.005f);
}

TEST_F(SoundPlay, AnyRateKeepsItsPitchAtTheMixersRate) {
    const int rate = platform::soundMixRate();
    ASSERT_GT(rate, 0);
    struct Case {
        int bits, channels, sourceRate;
    };
    const Case cases[] = {{16, 1, 22050}, {16, 2, 44100}, {8, 1, 11025}, {16, 2, 48000}, {8, 2, 32000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bit, " << c.channels << " ch, " << c.sourceRate << " Hz");
        const std::vector<uint8_t> pcm = sinePcm(c.bits, c.channels, c.sourceRate, c.sourceRate, 1000.0, 0.5);
        const int soft = platform::makeSoftSound(pcmFormat(c.bits, c.channels, c.sourceRate), pcm.data(), pcm.size());
        const int sound = platform::makeSoundFromSoftSound(soft, 1);
        ASSERT_NE(sound, -1);
        ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
        // Half a second of output at the mixer's rate is long enough to count crossings.
        const std::vector<float> out = mix(rate / 2);
        // Without resampling the pitch would shift by the rate ratio. At a mixer rate of 48000, a
        // 22050 Hz source read one sample a frame would sound at about 2177 Hz.
        EXPECT_NEAR(risingCrossingsPerSecond(out, rate), 1000.0, 1.0);
        // A one-channel sound is heard on both sides.
        EXPECT_FLOAT_EQ(out[2 * 100], out[2 * 100 + 1]);
        EXPECT_GT(peak(out), 0.45f);
        // Each case releases its handles so they do not pile up across the loop.
        platform::releaseHandle(sound);
        platform::deleteSoftSound(soft);
    }
}

TEST_F(SoundPlay, DozensOfFullScaleVoicesStayWithinRange) {
    std::vector<int> sounds;
    for (int i = 0; i < 48; ++i) {
        // 48 full-scale voices at 44100 down to 39400 Hz, so they drift out of step, could sum far
        // past 1.0.
        sounds.push_back(makeSound(44100 - 100 * i, 44100, 1, 1, 1.0));
        ASSERT_EQ(platform::playSound(sounds.back(), PlayMode::Background, true), 0);
    }
    const std::vector<float> out = mix(4800);
    for (float x : out) {
        ASSERT_FALSE(std::isnan(x));
        ASSERT_LE(std::abs(x), 1.0f);
    }
    // The peak is exactly 1.0, so a loud sum is held at the limit rather than scaled down.
    EXPECT_EQ(peak(out), 1.0f);
}

TEST_F(SoundPlay, BadHandlesAreRefusedQuietly) {
    const int sound = makeSound(8000, 800);
    const std::vector<uint8_t> pcm = sinePcm(16, 1, 8000, 100, 500.0, 0.5);
    const int soft = platform::makeSoftSound(pcmFormat(16, 1, 8000), pcm.data(), pcm.size());
    const int released = makeSound(8000, 800);
    // The sound is released once through the detail call. A second release is refused, leaving a
    // dead handle to test with.
    ASSERT_EQ(platform::detail::releaseSoundHandle(released), 0);
    EXPECT_EQ(platform::detail::releaseSoundHandle(released), -1);

    // A soft sound is not a playable sound.
    for (int bad : {-1, 0, 1, 12345678, released, soft}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(platform::playSound(bad, PlayMode::Background, true), -1);
        EXPECT_EQ(platform::stopSound(bad), -1);
        EXPECT_EQ(platform::isSoundPlaying(bad), -1);
        EXPECT_EQ(platform::setSoundVolume(bad, 100), -1);
        EXPECT_EQ(platform::soundPlayCursorBytes(bad), -1);
        EXPECT_EQ(platform::deleteSound(bad), -1);
        SoftSoundView v;
        EXPECT_FALSE(platform::soundSampleView(bad, &v));
    }
    // The handles 0 and 12345678 and a playable sound's handle are all refused as soft sounds.
    for (int bad : {-1, 0, 12345678, sound}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(platform::makeSoundFromSoftSound(bad, 3), -1);
        EXPECT_EQ(platform::deleteSoftSound(bad), -1);
        SoftSoundView v;
        EXPECT_FALSE(platform::softSoundView(bad, &v));
    }
    platform::WaveFormat f;
    EXPECT_EQ(platform::soundWaveFormat(-1, &f), -1);
    EXPECT_EQ(platform::soundWaveFormat(released, &f), -1);
    EXPECT_EQ(platform::soundWaveFormat(sound, nullptr), -1);
    EXPECT_EQ(platform::soundWaveFormat(soft, &f), 0);  // either kind has a format
    EXPECT_EQ(platform::detail::releaseSoundHandle(-1), -1);
    // A PlayMode value that playSound does not take is refused even on a good handle.
    EXPECT_EQ(platform::playSound(sound, static_cast<PlayMode>(2), true), -1);

    // Formats that cannot be played are refused when made.
    platform::WaveFormat odd = pcmFormat(16, 1, 8000);
    // A zero block align, 12-bit samples, zero channels and null data are each refused when making
    // a soft sound.
    odd.blockAlign = 0;
    EXPECT_EQ(platform::makeSoftSound(odd, pcm.data(), pcm.size()), -1);
    EXPECT_EQ(platform::makeSoftSound(pcmFormat(12, 1, 8000), pcm.data(), pcm.size()), -1);
    EXPECT_EQ(platform::makeSoftSound(pcmFormat(16, 0, 8000), pcm.data(), pcm.size()), -1);
    EXPECT_EQ(platform::makeSoftSound(pcmFormat(16, 1, 8000), nullptr, 100), -1);

    // The good handles still work after all that.
    EXPECT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    EXPECT_EQ(platform::isSoundPlaying(sound), 1);
}

TEST_F(SoundPlay, WiderPcmIsKeptAndPlayed) {
    // The analysis sees such PCM as silence, but it is a sound all the same.
    platform::WaveFormat f = pcmFormat(24, 1, 48000);
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 4800; ++i) {
        // 4194304 is 2^22, half of 24-bit full scale, so the sine's amplitude is 0.5 and the mixed
        // peak should be about 0.5.
        const int32_t s = static_cast<int32_t>(std::lround(4194304.0 * std::sin(2.0 * 3.14159265358979 * 1000.0 * i / 48000)));
        // Each sample is stored as three bytes, low byte first.
        pcm.push_back(static_cast<uint8_t>(s));
        pcm.push_back(static_cast<uint8_t>(s >> 8));
        pcm.push_back(static_cast<uint8_t>(s >> 16));
    }
    const int soft = platform::makeSoftSound(f, pcm.data(), pcm.size());
    ASSERT_NE(soft, -1);
    SoftSoundView view;
    ASSERT_TRUE(platform::softSoundView(soft, &view));
    EXPECT_EQ(view.format.bitsPerSample, 24);
    EXPECT_EQ(view.frames, 4800);
    const int sound = platform::makeSoundFromSoftSound(soft, 1);
    ASSERT_EQ(platform::playSound(sound, PlayMode::Background, true), 0);
    EXPECT_NEAR(peak(mix(480)), 0.5f, 0.01f);
}

TEST(SoundWithoutKit, EverythingFailsBeforeTheStart) {
    // Before kitStart every entry point fails with -1, mixing included.
    EXPECT_EQ(platform::loadSound("whatever.wav", 3), -1);
    const std::vector<uint8_t> pcm(100);
    EXPECT_EQ(platform::makeSoftSound(pcmFormat(16, 1, 8000), pcm.data(), pcm.size()), -1);
    EXPECT_EQ(platform::isSoundPlaying(0x04010000), -1);
    EXPECT_EQ(platform::soundPlayCursorBytes(0x04010000), -1);
    float out[4];
    EXPECT_EQ(platform::mixSoundFrames(out, 2), -1);
}

// On a real audio device the mixer runs on the device's own thread. Headless
// runs have none (the dummy driver opens no device, so sounds keep the kit's
// time); the mixer's own render-thread test covers the race there.
TEST(SoundOnDevice, PlaysAndTheCursorMovesWhileTheGameThreadWorks) {
    platform::setAudioDeviceAllowed(true);
    // When the device cannot start, endAudio still runs before skipping, so later tests begin
    // without a half-opened audio state.
    if (!platform::detail::startAudio()) {
        platform::detail::endAudio();
        GTEST_SKIP() << "no audio device here; the dummy driver opens none";
    }
    EXPECT_TRUE(platform::audioDeviceOpen());
    // Two seconds of 16-bit stereo at 44100 Hz is 44100 × 2 × 4 = 352800 bytes, the bound the
    // cursor must stay under.
    const std::vector<uint8_t> pcm = sinePcm(16, 2, 44100, 44100 * 2, 440.0, 0.5);
    const int soft = platform::makeSoftSound(pcmFormat(16, 2, 44100), pcm.data(), pcm.size());
    const int song = platform::makeSoundFromSoftSound(soft, 3);
    ASSERT_EQ(platform::playSound(song, PlayMode::Loop, true), 0);
    float out[4];
    EXPECT_EQ(platform::mixSoundFrames(out, 2), -1);  // the device renders, not the test

    // Meanwhile, effects come and go as fast as the game can make them.
    const auto start = std::chrono::steady_clock::now();
    int64_t last = 0;
    bool advanced = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400)) {
        // Each pass makes, plays, turns down and releases an effect while reading the song's
        // cursor. This works the handle table while the device thread mixes.
        const int effect = platform::makeSoundFromSoftSound(soft, 3);
        platform::playSound(effect, PlayMode::Background, true);
        platform::setSoundVolume(effect, 100);
        const int64_t cursor = platform::soundPlayCursorBytes(song);
        ASSERT_GE(cursor, 0);
        ASSERT_LT(cursor, static_cast<int64_t>(pcm.size()));
        if (cursor > last) advanced = true;
        last = cursor;
        platform::detail::releaseSoundHandle(effect);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // advanced shows the device thread moved the cursor within the 400 ms.
    EXPECT_TRUE(advanced);
    EXPECT_EQ(platform::isSoundPlaying(song), 1);
    platform::deleteSoftSound(soft);
    // After endAudio the device is closed and the song's handle no longer answers.
    platform::detail::endAudio();
    EXPECT_FALSE(platform::audioDeviceOpen());
    EXPECT_EQ(platform::isSoundPlaying(song), -1);
}

}  // namespace
