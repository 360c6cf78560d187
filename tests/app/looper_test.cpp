#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/looper.h"
#include "app/pad.h"
#include "app_test_support.h"
#include "game/game_scene.h"
#include "game/music_manager.h"
#include "game/music_select_scene.h"
#include "game/title_scene.h"
#include "music/music.h"
#include "platform/input.h"
#include "platform/system.h"

namespace {

namespace key = platform::key;

// A clock that moves only when the Looper sleeps (or a test moves it).
struct FakeClock {
    int now = 1000;
    std::vector<int> sleeps;
};

class LooperTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<FakeClock>();
        auto c = clock;
        platform::setClockSource([c] { return c->now; });
        platform::setSleepFunction([c](int ms) {
            c->sleeps.push_back(ms);
            // The counter is 31 bits wide; add unsigned so the wrap is not
            // an overflow.
            c->now = static_cast<int>((static_cast<uint32_t>(c->now) + static_cast<uint32_t>(ms)) & 0x7FFFFFFFu);
        });
        apptest::holdKeys({});
    }
    void TearDown() override {
        platform::setClockSource({});
        platform::setSleepFunction({});
        apptest::holdKeys({});
    }

    static void setSongs(int count) {
        Music& music = Music::getInstance();
        music.names.clear();
        for (int i = 0; i < count; ++i) music.names.push_back(std::make_shared<std::string>("song" + std::to_string(i)));
        music.count = count;
    }

    std::shared_ptr<FakeClock> clock;
};

// A scene that records what happens to it.
struct Probe : AbstractScene {
    Probe(IOnSceneChangedListener* listener, std::vector<std::string>* log, int switchTo, bool clear)
        : AbstractScene(listener), log(log), switchTo(switchTo), clear(clear) {}
    ~Probe() override { log->push_back("destroyed"); }
    void update() override {
        log->push_back("update");
        if (switchTo >= 0) listener->onSceneChanged(switchTo, Parameter(), clear);
        // Touching a member after the switch must be safe even when the
        // switch emptied the stack.
        log->push_back("update returned");
        updates += 1;
    }
    void draw() override { log->push_back("draw"); }

    std::vector<std::string>* log;
    int switchTo;
    bool clear;
    int updates = 0;
};

template <class T>
T* top(Looper& looper) {
    return dynamic_cast<T*>(looper.scenes.back().get());
}

}  // namespace

TEST_F(LooperTest, StartsAtTheTitle) {
    Looper looper;
    ASSERT_EQ(looper.scenes.size(), 1u);
    ASSERT_NE(top<TitleScene>(looper), nullptr);
    EXPECT_EQ(top<TitleScene>(looper)->getCounter(), 0);
    EXPECT_EQ(looper.fps, 0.0f);
}

TEST_F(LooperTest, FramesArePacedAgainstTheOldestStamp) {
    Looper looper;
    const int start = clock->now;
    std::vector<int> stamps;
    for (int frame = 1; frame <= 121; ++frame) {
        EXPECT_TRUE(looper.loop());
        stamps.push_back(looper.frameTimes.back());
        if (frame < 120) {
            EXPECT_EQ(looper.fps, 0.0f) << frame;  // first measured at the end of frame 120
        }
        if (frame == 120) {
            EXPECT_EQ(looper.frameTimes.front(), start);
        }
    }
    EXPECT_EQ(clock->sleeps[0], 0);  // the first frame does not wait
    EXPECT_EQ(stamps[1] - stamps[0], 16);
    EXPECT_EQ(stamps[2] - stamps[0], 33);
    EXPECT_EQ(stamps[60] - stamps[0], 999);
    EXPECT_EQ(stamps[120] - stamps[0], 1999);  // frame 121: |T(120)| after the first stamp
    EXPECT_FLOAT_EQ(looper.fps, 60.0f);        // 1983 ms over 120 stamps
    EXPECT_EQ(looper.frameTimes.size(), 120u);
    // Once the window is full, each frame ends 1999 ms after the stamp of the
    // frame 120 frames earlier.
    looper.loop();
    EXPECT_EQ(looper.frameTimes.back() - stamps[1], 1999);
}

TEST_F(LooperTest, SlowFramesGetNoWaitAndTheMeterFollows) {
    Looper looper;
    // Each frame's work takes 40 ms: the pacing never sleeps and the meter,
    // refreshed every 60 frames, reads 25 frames a second.
    for (int frame = 1; frame <= 180; ++frame) {
        clock->now += 40;
        looper.loop();
        if (frame == 120) {
            EXPECT_FLOAT_EQ(looper.fps, 25.0f);
        }
    }
    for (int ms : clock->sleeps) EXPECT_EQ(ms, 0);
    EXPECT_FLOAT_EQ(looper.fps, 25.0f);
}

TEST_F(LooperTest, ClockWrapDoesNotStallTheLoop) {
    clock->now = 0x7FFFFFFF - 100;
    Looper looper;
    for (int frame = 0; frame < 130; ++frame) looper.loop();
    for (int ms : clock->sleeps) EXPECT_LE(ms, 1999);
    EXPECT_LT(looper.frameTimes.back(), 5000);  // the counter wrapped
    EXPECT_GT(looper.fps, 59.0f);
    EXPECT_LT(looper.fps, 61.0f);
}

TEST_F(LooperTest, SceneSwitchedDuringUpdateIsDrawnInTheSameFrame) {
    std::vector<std::string> log;  // outlives the Looper and its scenes
    Looper looper;
    looper.scenes.push_back(std::make_shared<Probe>(&looper, &log, SceneId::MusicSelect, false));
    looper.loop();
    EXPECT_EQ(log, (std::vector<std::string>{"update", "update returned"}));  // the probe is not drawn
    EXPECT_NE(top<MusicSelectScene>(looper), nullptr);
    EXPECT_EQ(looper.scenes.size(), 3u);
}

TEST_F(LooperTest, SceneThatClearsTheStackOutlivesItsOwnUpdate) {
    std::vector<std::string> log;  // outlives the Looper and its scenes
    Looper looper;
    looper.scenes.push_back(std::make_shared<Probe>(&looper, &log, SceneId::Title, true));
    looper.loop();
    EXPECT_EQ(log, (std::vector<std::string>{"update", "update returned", "destroyed"}));
    ASSERT_EQ(looper.scenes.size(), 1u);
    ASSERT_NE(top<TitleScene>(looper), nullptr);
    EXPECT_EQ(top<TitleScene>(looper)->getCounter(), 0);  // drawn before its first update
}

TEST_F(LooperTest, FromTitleToGameAndBack) {
    setSongs(30);
    Looper looper;
    looper.loop();  // title counts
    // Z on the title pushes the select scene, which does not also take the
    // press as a choice.
    apptest::holdKeys({key::Z});
    looper.loop();
    ASSERT_NE(top<MusicSelectScene>(looper), nullptr);
    looper.loop();
    EXPECT_EQ(Pad::getInstance().get(PadButton::Z), 2);
    ASSERT_NE(top<MusicSelectScene>(looper), nullptr);

    // Down three times, then Z chooses song 3.
    for (int i = 0; i < 3; ++i) {
        apptest::holdKeys({key::Down});
        looper.loop();
        apptest::holdKeys({});
        looper.loop();
    }
    apptest::holdKeys({key::Return});
    looper.loop();
    auto* game = top<GameScene>(looper);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->musicManager->musicNum, 3);
    EXPECT_EQ(looper.scenes.size(), 3u);

    // From the result panel a fresh press of Z leaves; the next frame shows
    // a fresh title as the only scene.
    game->state = GameState::ShowingResult;
    apptest::holdKeys({});
    looper.loop();
    apptest::holdKeys({key::Z});
    looper.loop();
    EXPECT_EQ(game->state, GameState::Leaving);
    looper.loop();
    ASSERT_EQ(looper.scenes.size(), 1u);
    ASSERT_NE(top<TitleScene>(looper), nullptr);
    EXPECT_EQ(top<TitleScene>(looper)->getCounter(), 0);
}

TEST_F(LooperTest, TitleIgnoresReturnAndThePad) {
    Looper looper;
    apptest::holdKeys({key::Return}, platform::padbit::button(1));
    looper.loop();
    ASSERT_NE(top<TitleScene>(looper), nullptr);
    EXPECT_EQ(top<TitleScene>(looper)->getCounter(), 1);
}

TEST(ParameterTest, MissingKeysAndIndependentCopies) {
    Parameter parameter;
    EXPECT_EQ(parameter.get("MusicNum"), -1);
    parameter.set("MusicNum", 4);
    const Parameter copy = parameter;
    parameter.set("MusicNum", 7);
    parameter.set("Other", 1);
    EXPECT_EQ(copy.get("MusicNum"), 4);
    EXPECT_EQ(copy.get("Other"), -1);
    EXPECT_EQ(parameter.get("MusicNum"), 7);
}
