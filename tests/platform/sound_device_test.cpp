// The play cursor on a device that says, cycle by cycle, what it still holds
// (as our PipeWire stream does), on a device that stops taking sound or never
// starts, and the sounds on a real PipeWire daemon where one answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/detail/audio_device.h"
#include "platform/detail/audio_mixer.h"
#include "platform/detail/audio_pipewire.h"
#include "sound_fixtures.h"

namespace {

using platform::detail::FramePosition;
using platform::detail::kFractionBits;
using platform::detail::Mixer;
using platform::detail::PcmData;
using platform::detail::VoiceRef;

constexpr int kRate = 48000;

// Our PipeWire stream in a graph driven by a sound card's sink: in each cycle
// the stream makes one period, which the sink puts behind what the card still
// buffers (the report's delay), behind our own queued frames and the
// resampler's store. The listener hears the cycle's first frame that long
// after the cycle began, not a graph period later. The period drops from 1024
// to 256 frames mid-song, the card's buffer with it, then grows to 2048: each
// cycle's figure is followed, and the cursor never steps back when the graph
// suddenly holds more.
TEST(DeviceHeld, TheCursorIsWhatEachCycleReportSaysAndNeverStepsBack) {
    Mixer mixer;
    double seconds = 10.0;
    mixer.setTimeSource([&] { return seconds; });
    mixer.reset(kRate, 1024);
    const PcmData pcm = soundtest::silence(kRate, kRate * 20);
    VoiceRef voice;
    ASSERT_TRUE(mixer.start(&pcm, 0, 1.0f, false, {}, &voice));
    auto heard = [&] {
        FramePosition at = 0;
        EXPECT_TRUE(mixer.heardPosition(voice, &at));
        return static_cast<int64_t>(at >> kFractionBits);
    };
    struct Stage {
        int period;
        int cardHeld;  // what the card buffers when a cycle begins
        int queued;    // our frames the sink has not yet taken
        int buffered;  // the resampler's store
        int cycles;
    };
    const Stage stages[] = {{1024, 1536, 0, 24, 20}, {256, 384, 256, 0, 40}, {2048, 3072, 0, 24, 10}};
    // The process step runs a little after the cycle began.
    const double wakeUp = 0.0004;
    std::vector<float> out(2 * 2048);
    int64_t rendered = 0;
    int64_t last = 0;
    for (const Stage& st : stages) {
        SCOPED_TRACE(st.period);
        for (int c = 0; c < st.cycles; ++c) {
            const double cycleStart = seconds;
            platform::detail::PipeWireCycleTime t;
            t.nowNs = static_cast<int64_t>(cycleStart * 1e9);
            t.rateNum = 1;
            t.rateDenom = kRate;
            t.delay = st.cardHeld;
            t.queued = static_cast<uint64_t>(st.queued);
            t.buffered = static_cast<uint64_t>(st.buffered);
            seconds += wakeUp;
            const int64_t before = rendered;
            mixer.render(out.data(), st.period, platform::detail::pipeWireHeldFrames(t, kRate, st.period, seconds));
            rendered += st.period;
            // What the listener hears at a moment of this cycle.
            auto listener = [&] {
                const double since = (seconds - cycleStart) * kRate;
                return std::max<int64_t>(0, static_cast<int64_t>(static_cast<double>(
                                                before - st.cardHeld - st.queued - st.buffered) + since + 1e-6));
            };
            for (int look = 0; look < 2; ++look) {
                const int64_t now = heard();
                ASSERT_GE(now, last);
                // A grown figure holds the cursor where it was until the
                // listener catches up, within two cycles.
                if (c >= 2) {
                    EXPECT_NEAR(now, listener(), 1) << c;
                }
                last = now;
                // Halfway through the period the listener has moved on.
                seconds += (st.period / 2.0 - (look == 0 ? wakeUp * kRate : 0.0)) / kRate;
            }
        }
    }
    EXPECT_NEAR(heard(), rendered - 3072 - 24, 1);
}

// A device that never takes anything, and one that stops mid-song (its
// server killed): the cursor stays where the listener is for a second of
// the kit's clock, then follows the clock from there, saying so once. A
// device that takes sound again takes over again; silence while nothing
// plays is no fault.
TEST(DeviceStall, ASilentDeviceHandsTheCursorToTheClockAfterASecond) {
    struct Case {
        const char* name;
        int buffersTaken;  // buffers the device takes before it stops
    };
    for (const Case& tc : {Case{"never starts", 0}, Case{"stops mid-song", 12}}) {
        SCOPED_TRACE(tc.name);
        int clockMs = 20000;
        platform::setClockSource([&] { return clockMs; });
        // A device of 100 ms buffers, so that a cursor that jumped over what
        // the device held unheard could not pass for the real time that goes
        // by while the test runs.
        const int buffer = kRate / 10;
        ASSERT_TRUE(platform::detail::startAudioOnStandIn(kRate, buffer));
        EXPECT_TRUE(platform::audioDeviceOpen());
        const std::vector<uint8_t> pcm(static_cast<std::size_t>(kRate) * 30 * 2, 0);  // 30 s, one channel
        const int soft = platform::makeSoftSound(soundtest::pcmFormat(16, 1, kRate), pcm.data(), pcm.size());
        const int song = platform::makeSoundFromSoftSound(soft, 3);
        clockMs += 3000;
        EXPECT_EQ(platform::isSoundPlaying(song), 0);
        EXPECT_TRUE(platform::audioDeviceOpen());
        ASSERT_EQ(platform::playSound(song, platform::PlayMode::Loop, true), 0);
        auto cursor = [&] { return platform::soundPlayCursorBytes(song) / 2; };

        testing::internal::CaptureStderr();
        for (int c = 0; c < tc.buffersTaken; ++c) {
            ASSERT_TRUE(platform::detail::standInDeviceTakes(buffer));
            clockMs += 100;
            (void)cursor();
        }
        int64_t last = cursor();
        if (tc.buffersTaken > 0) {
            EXPECT_GT(last, (tc.buffersTaken - 2) * buffer);
        }
        // A second of the kit's clock without a render, read every frame.
        for (int ms = 0; ms < 990; ms += 15) {
            clockMs += 15;
            const int64_t now = cursor();
            ASSERT_GE(now, last);
            last = now;
        }
        const int64_t heldAt = last;
        EXPECT_TRUE(platform::audioDeviceOpen());
        clockMs += 15;
        const int64_t slack = kRate / 40;  // real time the test itself takes
        EXPECT_NEAR(cursor(), heldAt, slack);  // given up, but not yet moved on
        EXPECT_FALSE(platform::audioDeviceOpen());
        for (int frame = 0; frame < 30; ++frame) {
            clockMs += 20;
            const int64_t now = cursor();
            ASSERT_GE(now, last);
            last = now;
        }
        // From where the listener was, 600 ms of the clock on.
        EXPECT_NEAR(last - heldAt, kRate * 6 / 10, slack);
        // The device wakes up: it plays on from where the clock took the
        // sounds, the cursor not stepping back; when it stops once more,
        // the clock takes over again without a word more.
        const int64_t wokeAt = last;
        for (int b = 0; b < 5; ++b) {
            ASSERT_TRUE(platform::detail::standInDeviceTakes(buffer));
            clockMs += 10;
            const int64_t now = cursor();
            ASSERT_GE(now, last);
            last = now;
        }
        EXPECT_TRUE(platform::audioDeviceOpen());
        // Five buffers taken in 50 ms of the clock: the device, not the
        // clock, moves the sounds (less the buffer it still holds).
        EXPECT_GE(last - wokeAt, 3 * buffer);
        for (int ms = 0; ms < 1500; ms += 15) {
            clockMs += 15;
            const int64_t now = cursor();
            ASSERT_GE(now, last);
            last = now;
        }
        EXPECT_FALSE(platform::audioDeviceOpen());
        const std::string said = testing::internal::GetCapturedStderr();
        const auto count = [&](const std::string& what) {
            int n = 0;
            for (auto at = said.find(what); at != std::string::npos; at = said.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("no sound for a second"), 1) << said;
        EXPECT_EQ(count("takes sound again"), 1) << said;

        platform::deleteSoftSound(soft);
        platform::detail::endAudio();
        platform::setClockSource({});
    }
}

// Where no PipeWire daemon answers (as in the tests), the stream gives up at
// once and leaves nothing running.
TEST(PipeWireOutput, NoDaemonMeansNoStream) {
    const char* old = std::getenv("PIPEWIRE_REMOTE");
    const std::string saved = old ? old : "";
    setenv("PIPEWIRE_REMOTE", "/nonexistent/pipewire-0", 1);
    Mixer mixer;
    mixer.reset(kRate, 512);
    platform::detail::PipeWireOutput output;
    EXPECT_FALSE(output.open(&mixer, kRate, 512, 5000));
    EXPECT_FALSE(output.isOpen());
    EXPECT_EQ(output.lastPeriodFrames(), 0);
    output.close();
    EXPECT_EQ(mixer.renderCount(), 0u);
    if (old) setenv("PIPEWIRE_REMOTE", saved.c_str(), 1);
    else unsetenv("PIPEWIRE_REMOTE");
}

// The sound rules on our own PipeWire stream, where a daemon answers: an
// ended sound reads 0 once its end is heard, a loop restarts at 0, and the
// cursor never steps back otherwise.
TEST(PipeWireOutput, EndedSoundLoopRestartAndNeverBackwardsOnTheStream) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    unsetenv("SDL_AUDIODRIVER");  // the game's own choice
    platform::setAudioDeviceAllowed(true);
    const bool opened = platform::detail::startAudio();
    const std::string driver = platform::soundDriverName();
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    if (!opened || driver != platform::detail::kPipeWireOutputName) {
        platform::detail::endAudio();
        GTEST_SKIP() << "no PipeWire daemon answers here";
    }
    const int rate = 44100;
    const std::vector<uint8_t> shortPcm = soundtest::sinePcm(16, 2, rate, rate / 4, 440.0, 0.2);   // 250 ms
    const std::vector<uint8_t> loopPcm = soundtest::sinePcm(16, 2, rate, rate / 5, 440.0, 0.2);    // 200 ms
    const int shortSoft = platform::makeSoftSound(soundtest::pcmFormat(16, 2, rate), shortPcm.data(), shortPcm.size());
    const int loopSoft = platform::makeSoftSound(soundtest::pcmFormat(16, 2, rate), loopPcm.data(), loopPcm.size());
    const int once = platform::makeSoundFromSoftSound(shortSoft, 3);
    const int loop = platform::makeSoundFromSoftSound(loopSoft, 3);
    ASSERT_EQ(platform::playSound(once, platform::PlayMode::Background, true), 0);
    ASSERT_EQ(platform::playSound(loop, platform::PlayMode::Loop, true), 0);

    int64_t lastOnce = 0, lastLoop = 0, peakOnce = 0;
    int restarts = 0;
    bool endedAtZero = false;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900)) {
        const int64_t a = platform::soundPlayCursorBytes(once) / 4;
        const int64_t b = platform::soundPlayCursorBytes(loop) / 4;
        if (a < lastOnce) {
            // Only the end may take it back, and to 0 for good.
            EXPECT_EQ(a, 0);
            EXPECT_GT(lastOnce, rate / 4 - rate / 20);
            endedAtZero = true;
        }
        if (endedAtZero) {
            EXPECT_EQ(a, 0);
        }
        if (b < lastLoop) {
            ++restarts;
            EXPECT_GT(lastLoop - b, rate / 10);  // a restart, not a step back
            EXPECT_LT(b, rate / 20);
        }
        peakOnce = std::max(peakOnce, a);
        lastOnce = a;
        lastLoop = b;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(endedAtZero) << "peak " << peakOnce;
    EXPECT_GE(restarts, 3);
    EXPECT_EQ(platform::isSoundPlaying(once), 0);
    platform::deleteSoftSound(shortSoft);
    platform::deleteSoftSound(loopSoft);
    platform::detail::endAudio();
}

}  // namespace
