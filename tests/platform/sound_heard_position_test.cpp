// The play cursor as the listener hears it: past the end of a sound, across
// a loop's restart, with the sound server's share held back, on the dummy
// driver's clock, and a device close that would never return on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/detail/audio_mixer.h"
#include "platform/detail/audio_server.h"
#include "sound_fixtures.h"

namespace {

using platform::detail::FramePosition;
using platform::detail::kFractionBits;
using platform::detail::Mixer;
using platform::detail::PcmData;
using platform::detail::VoiceRef;

constexpr int kRate = 48000;
constexpr int kBuffer = 1024;

// A mixer behind a device that holds one buffer of 1024 frames, driven by a
// hand-moved clock: render() is the device's callback, wait() the time
// between callbacks.
class HeardMixer : public ::testing::Test {
protected:
    void SetUp() override {
        mixer.setTimeSource([this] { return seconds; });
        mixer.reset(kRate, kBuffer);
        out.assign(2 * kBuffer, 0.0f);
    }
    void render() { mixer.render(out.data(), kBuffer); }
    void waitFrames(int frames) { seconds += static_cast<double>(frames) / kRate; }
    int64_t heard(VoiceRef ref) {
        FramePosition at = 0;
        EXPECT_TRUE(mixer.heardPosition(ref, &at));
        return static_cast<int64_t>(at >> kFractionBits);
    }
    // Reads the cursor every 64 frames over `buffers` device periods.
    std::vector<int64_t> follow(VoiceRef ref, int buffers) {
        std::vector<int64_t> seen;
        for (int b = 0; b < buffers; ++b) {
            render();
            for (int f = 0; f < kBuffer; f += 64) {
                seen.push_back(heard(ref));
                waitFrames(64);
            }
        }
        return seen;
    }

    Mixer mixer;
    double seconds = 100.0;
    std::vector<float> out;
};

// The end of a sound is heard one buffer after it was rendered; from then on
// the cursor reads 0 and stays there, render after render (it used to step
// back by the device's backlog on every callback).
TEST_F(HeardMixer, AnEndedSoundReadsZeroOnceItsEndIsHeardAndStaysThere) {
    const PcmData pcm = soundtest::silence(kRate, 1500);
    VoiceRef voice;
    ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, false, {}, &voice));
    const std::vector<int64_t> seen = follow(voice, 6);

    // The first buffer is heard while the second renders.
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[8], 512);
    // The second holds the last 476 frames; once they are heard, the end.
    EXPECT_EQ(seen[16], 1024);
    EXPECT_EQ(seen[16 + 7], 1024 + 448);
    for (std::size_t i = 16 + 8; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(seen[i], 0);
    }
    for (std::size_t i = 1; i < 16 + 8; ++i) ASSERT_GE(seen[i], seen[i - 1]) << i;
    EXPECT_FALSE(mixer.isActive(voice));
}

// A loop reads 0 when its restart is heard, and never goes back within a
// round, however the server's answers about what it holds come and go.
TEST_F(HeardMixer, ALoopRestartsAtZeroAndNeverStepsBackAsTheServerAnswers) {
    const PcmData pcm = soundtest::silence(kRate, 3000);
    VoiceRef voice;
    ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, true, {}, &voice));
    const double answers[] = {500, 700, 300, 5000, 600, 400, 0, 650, 350, 800};
    std::vector<int64_t> seen;
    for (int b = 0; b < 40; ++b) {
        render();
        for (int f = 0; f < kBuffer; f += 128) {
            mixer.noteServerHeld(answers[(b * 8 + f / 128) % 10]);
            seen.push_back(heard(voice));
            waitFrames(128);
        }
    }
    int restarts = 0;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        if (seen[i] < seen[i - 1]) {
            // Only the restart may go down: from the end round to the start.
            ++restarts;
            EXPECT_GT(seen[i - 1] - seen[i], 1500) << i;
        }
    }
    // 40 buffers of 1024 frames, less what is still unheard, over a 3000-frame loop.
    EXPECT_GE(restarts, 11);
}

// The cursor holds back, beyond the device's buffer, the middle of the
// server's recent answers; one wild answer does not move it.
TEST_F(HeardMixer, TheServersShareIsTheMiddleOfItsRecentAnswers) {
    const PcmData pcm = soundtest::silence(kRate, kRate * 10);
    VoiceRef voice;
    ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, false, {}, &voice));
    for (int b = 0; b < 20; ++b) render();  // 20480 rendered
    waitFrames(kBuffer);                    // the device's buffer has played
    EXPECT_EQ(heard(voice), 20480);

    // A server still setting the stream up: its answers fall fast and are
    // not believed.
    for (int i = 0; i < 31; ++i) mixer.noteServerHeld(96000 - 1000 * i);
    EXPECT_EQ(mixer.serverExtraFrames(), 0.0);
    mixer.forgetServerHeld();
    for (const double answer : {480, 500, 48000, 490, 470, 480, 490, 500}) mixer.noteServerHeld(answer);
    EXPECT_DOUBLE_EQ(mixer.serverExtraFrames(), 490);
    render();
    waitFrames(kBuffer);
    EXPECT_EQ(heard(voice), 21504 - 490);
    render();  // right after a render: the whole buffer and the server's share unheard
    EXPECT_EQ(heard(voice), 22528 - kBuffer - 490);

    // Without answers the device's buffer is all that is held back; the
    // cursor jumps ahead but never back.
    mixer.forgetServerHeld();
    EXPECT_EQ(mixer.serverExtraFrames(), 0.0);
    EXPECT_EQ(heard(voice), 22528 - kBuffer);
    for (int i = 0; i < 8; ++i) mixer.noteServerHeld(4800);
    EXPECT_EQ(mixer.serverExtraFrames(), 4800.0);
    EXPECT_EQ(heard(voice), 22528 - kBuffer);
    waitFrames(kBuffer);
    EXPECT_EQ(heard(voice), 22528 - kBuffer);  // held until the listener catches up
    for (int b = 0; b < 5; ++b) {
        render();
        waitFrames(kBuffer);
    }
    EXPECT_EQ(heard(voice), 22528 + 5 * kBuffer - 4800);
}

// Voices come and go on the game's thread while a device thread renders.
TEST(HeardMixerThreads, TheGameThreadAndTheDeviceThreadShareTheVoices) {
    Mixer mixer;
    mixer.reset(kRate, 512);
    const PcmData song = soundtest::silence(kRate, kRate);
    const PcmData effect = soundtest::silence(kRate, kRate / 20);
    VoiceRef songVoice;
    ASSERT_TRUE(mixer.start(&song, 0, 1.0f, true, {}, &songVoice));
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<float> out(2 * 512);
        while (!stop) {
            std::fill(out.begin(), out.end(), 0.0f);
            mixer.render(out.data(), 512);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int64_t last = 0;
    bool advanced = false;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000 || (!advanced && std::chrono::steady_clock::now() - begin < std::chrono::seconds(5)); ++i) {
        VoiceRef e;
        mixer.start(&effect, 0, 0.5f, false, {}, &e);  // may find every voice busy
        if (i % 3 == 0) mixer.stop(e, nullptr);
        mixer.setGain(e, 0.25f);
        FramePosition at = 0;
        ASSERT_TRUE(mixer.heardPosition(songVoice, &at));
        const int64_t frame = static_cast<int64_t>(at >> kFractionBits);
        ASSERT_LT(frame, kRate);
        if (frame > last) advanced = true;
        last = frame;
        mixer.collectRetired();
    }
    stop = true;
    device.join();
    EXPECT_TRUE(advanced);
    EXPECT_GT(mixer.renderCount(), 0u);
}

// The dummy driver paced its thread with whole-millisecond sleeps and ran
// about 5 % fast; sounds nobody hears now keep the kit's clock, like those
// with no device at all.
TEST(SoundClock, SilentSoundsKeepTheKitsTime) {
    for (const bool deviceAllowed : {false, true}) {
        SCOPED_TRACE(deviceAllowed ? "dummy driver" : "no device");
        int clockMs = 5000;
        platform::setClockSource([&] { return clockMs; });
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::setAudioDeviceAllowed(deviceAllowed);
        EXPECT_FALSE(platform::detail::startAudio());
        EXPECT_FALSE(platform::audioDeviceOpen());
        EXPECT_STREQ(platform::soundDriverName(), "");

        const std::vector<uint8_t> pcm(static_cast<std::size_t>(44100) * 30 * 4, 0);  // 30 s, stereo
        const int soft = platform::makeSoftSound(soundtest::pcmFormat(16, 2, 44100), pcm.data(), pcm.size());
        const int song = platform::makeSoundFromSoftSound(soft, 3);
        ASSERT_EQ(platform::playSound(song, platform::PlayMode::Loop, true), 0);
        // 19.01 s of frames at 60 per second, in steps of 16 and 17 ms.
        for (int frame = 0; frame < 1141; ++frame) {
            clockMs += frame % 3 == 0 ? 16 : 17;
            (void)platform::soundPlayCursorBytes(song);
        }
        const double played = static_cast<double>(platform::soundPlayCursorBytes(song) / 4) / 44100.0;
        const double kitSeconds = (clockMs - 5000) / 1000.0;
        EXPECT_NEAR(played / kitSeconds, 1.0, 0.001) << played << " s of song in " << kitSeconds << " s";

        platform::detail::endAudio();
        platform::setAudioDeviceAllowed(true);
        platform::setClockSource({});
    }
}

// A close that never returns by itself is rescued; one that returns is left
// alone.
TEST(DeviceClose, AStuckCloseIsRescuedAndAQuickOneIsNot) {
    std::promise<void> unstuck;
    std::shared_future<void> released = unstuck.get_future().share();
    int rescues = 0;
    const bool rescued = platform::detail::runWithRescue(
        [&] { released.wait(); },
        [&] {
            ++rescues;
            unstuck.set_value();
        },
        50);
    EXPECT_TRUE(rescued);
    EXPECT_EQ(rescues, 1);

    int calls = 0;
    EXPECT_FALSE(platform::detail::runWithRescue([] {}, [&] { ++calls; }, 5000));
    EXPECT_EQ(calls, 0);
}

// Without a sound server (as in the tests) the watch gives up at once and
// leaves nothing running; asking it to end our streams does nothing.
TEST(ServerWatch, NoServerMeansNoWatchAndNoWait) {
    const char* old = std::getenv("PULSE_SERVER");
    const std::string saved = old ? old : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/pulse-socket", 1);
    platform::detail::ServerLatencyWatch watch;
    int reports = 0;
    EXPECT_FALSE(watch.start([&](double) { ++reports; }, 250, 10));
    EXPECT_FALSE(watch.running());
    EXPECT_FALSE(watch.endOurStreams(100));
    watch.stop();
    EXPECT_EQ(reports, 0);
    if (old) setenv("PULSE_SERVER", saved.c_str(), 1);
    else unsetenv("PULSE_SERVER");
}

}  // namespace
