/*
 * Tests the title scene's blinking prompt and the song list's cursor and scroll rules as pure
 * functions. It then drives both scenes through the shared keyboard and pad singletons and reads
 * their drawing back from the surface. Helpers feed moveSongSelection step by step, record scene
 * changes through a listener, and fill the Music singleton with placeholder names. In the input
 * tests, each holdKeys call is followed by Keyboard and Pad updates before the scene's update, so
 * the scene sees that frame's keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "app/keyboard.h"
#include "app/pad.h"
#include "game/music_select_scene.h"
#include "game/title_scene.h"
#include "music/music.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/kit.h"
#include "platform/text.h"
#include "support/headless_kit.h"

namespace {

// The scenes run in an empty folder: none of the game's pictures is there, so
// only what the scenes write is lit.
[[maybe_unused]] const ::testing::Environment* const environment =
    testsupport::kitEnvironment(testsupport::KitSetup().inFolderOf([](const std::string&) {}));

}  // namespace

TEST(TitleSceneTest, PromptFadesWithAPeriodOf180Frames) {
    const struct {
        int counter, alpha;
    } cases[] = {{0, 128}, {45, 256}, {90, 127}, {135, 0}};
    for (const auto& c : cases) EXPECT_EQ(titlePromptAlpha(c.counter), c.alpha) << c.counter;
}

TEST(TitleSceneTest, CounterStaysBoundedAndKeepsBlinking) {
    testsupport::holdKeys({});
    Keyboard::getInstance().update();
    TitleScene title(nullptr);  // never switches: Z is up
    int previous = 0;
    bool wrapped = false;
    // Two million frames lets the loop see the counter wrap at least once; a wrap is detected by
    // the counter dropping below its previous value.
    for (int i = 0; i < 2000000; ++i) {
        title.update();
        if (title.getCounter() < previous) {
            wrapped = true;
            EXPECT_EQ(title.getCounter(), 0);
            EXPECT_EQ(previous % 180, 179);  // a whole number of blinks
        }
        previous = title.getCounter();
    }
    EXPECT_TRUE(wrapped);
    // The last counter value reached must still give a non-negative alpha.
    EXPECT_GE(titlePromptAlpha(previous), 0);
}

namespace {

// One input frame and the selection expected after it.
struct Step {
    bool down, up;
    int cursor, scroll;  // after the step
};

// Applies each step in order to the running selection and checks cursor and scroll after every
// step; a failure names the song count and the step index.
void walk(int count, SongSelection start, const std::vector<Step>& steps) {
    SongSelection s = start;
    int i = 0;
    for (const Step& step : steps) {
        s = moveSongSelection(s, step.down, step.up, count);
        EXPECT_EQ(s.cursor, step.cursor) << "count " << count << " step " << i;
        EXPECT_EQ(s.scroll, step.scroll) << "count " << count << " step " << i;
        ++i;
    }
}

SongSelection pressDown(SongSelection s, int times, int count) {
    for (int i = 0; i < times; ++i) s = moveSongSelection(s, true, false, count);
    return s;
}

}  // namespace

TEST(MusicSelectTest, ShortListsNeverScroll) {
    // Five songs: the cursor walks over all 20 rows and stops at both ends.
    walk(5, {}, {{false, true, 0, 0}, {true, false, 1, 0}, {true, true, 1, 0}});
    EXPECT_EQ(pressDown({}, 5, 5).cursor, 5);
    // The cursor also moves over rows without songs, but stops at row 19, the last of 20.
    EXPECT_EQ(pressDown({}, 40, 5).cursor, 19);
    const SongSelection full = pressDown({}, 40, 20);
    EXPECT_EQ(full.cursor, 19);
    EXPECT_EQ(full.scroll, 0);
}

TEST(MusicSelectTest, LongListsScrollAroundRowTen) {
    const int count = 30;
    SongSelection s = pressDown({}, 11, count);
    EXPECT_EQ(s.cursor, 11);
    EXPECT_EQ(s.scroll, 0);
    // From row 11 each further Down scrolls instead of moving, until scroll reaches count - 20 =
    // 10.
    s = pressDown(s, 10, count);
    EXPECT_EQ(s.cursor, 11);
    EXPECT_EQ(s.scroll, 10);  // songs 10-29 visible
    s = pressDown(s, 20, count);
    EXPECT_EQ(s.cursor, 19);
    EXPECT_EQ(s.scroll, 10);
    // Going up: to row 9, then the list scrolls back, then row 0.
    SongSelection up = s;
    for (int i = 0; i < 10; ++i) up = moveSongSelection(up, false, true, count);
    EXPECT_EQ(up.cursor, 9);
    EXPECT_EQ(up.scroll, 10);
    // At row 9, each Up scrolls the list back one song, so 10 presses bring scroll from 10 to 0.
    for (int i = 0; i < 10; ++i) up = moveSongSelection(up, false, true, count);
    EXPECT_EQ(up.cursor, 9);
    EXPECT_EQ(up.scroll, 0);
    for (int i = 0; i < 20; ++i) up = moveSongSelection(up, false, true, count);
    EXPECT_EQ(up.cursor, 0);
    EXPECT_EQ(up.scroll, 0);
}

TEST(MusicSelectTest, DownThenUpInTheSameFrame) {
    // With scrolling the two need not cancel out.
    walk(30, {11, 0}, {{true, true, 10, 1}});
    walk(5, {3, 0}, {{true, true, 3, 0}});
}

namespace {

// Keeps every scene change requested, with the song number read from the parameter's MusicNum
// entry.
struct Recorder : IOnSceneChangedListener {
    void onSceneChanged(int sceneId, const Parameter& parameter, bool clearStack) override {
        calls.push_back({sceneId, parameter.get("MusicNum"), clearStack});
    }
    struct Call {
        int sceneId, musicNum;
        bool clear;
    };
    std::vector<Call> calls;
};

// Sets this frame's held keys and refreshes both input singletons so the next scene update sees
// them.
void frameWith(std::initializer_list<int> keys) {
    testsupport::holdKeys(keys);
    Keyboard::getInstance().update();
    Pad::getInstance().update();
}

// Replaces the Music singleton's song list with count placeholder names and sets the matching
// count.
void setSongs(int count) {
    Music& music = Music::getInstance();
    music.names.clear();
    for (int i = 0; i < count; ++i) music.names.push_back(std::make_shared<std::string>("曲" + std::to_string(i)));
    music.count = count;
}

}  // namespace

TEST(MusicSelectTest, ZOnlyChoosesARowWithASong) {
    setSongs(5);
    Recorder recorder;
    MusicSelectScene scene(&recorder);
    frameWith({});
    for (int i = 0; i < 5; ++i) {
        frameWith({platform::key::Down});
        scene.update();
        // Down is released between presses so each of the five frames begins a new press.
        frameWith({});
        scene.update();
    }
    EXPECT_EQ(scene.getCursor(), 5);
    frameWith({platform::key::Z});
    scene.update();
    EXPECT_TRUE(recorder.calls.empty());  // row 5 has no song
    frameWith({platform::key::Up});
    scene.update();
    frameWith({});
    scene.update();
    testsupport::holdKeys({}, platform::padbit::button(1));  // the pad's Z button
    Keyboard::getInstance().update();
    Pad::getInstance().update();
    scene.update();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].sceneId, SceneId::Game);
    // One Up from row 5 lands on row 4, the last of the five songs.
    EXPECT_EQ(recorder.calls[0].musicNum, 4);
    EXPECT_FALSE(recorder.calls[0].clear);
    // Releases everything so later tests start with no key held.
    testsupport::holdKeys({});
}

namespace {

// The columns that hold lit pixels in a band of rows, or {-1, -1}.
std::pair<int, int> litColumns(const std::vector<uint32_t>& pixels, int top, int bottom) {
    int left = INT_MAX, right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < platform::kSurfaceWidth; ++x)
            if (pixels[static_cast<std::size_t>(y) * platform::kSurfaceWidth + x] & 0x00FFFFFFu) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // right stays -1 only when no pixel in the band was lit.
    return right < 0 ? std::make_pair(-1, -1) : std::make_pair(left, right);
}

}  // namespace

TEST(ScenePixelsTest, TitlePromptIsCentredAndTheListIsDrawn) {
    SKIP_UNLESS_KIT();
    platform::setDefaultFontSize(32);
    // The test is skipped when drawing "Z" gives zero width, since then no text would reach the
    // surface.
    SKIP_UNLESS_STARTED(platform::stringWidth("Z", 1) > 0, "no font to draw text with");
    setSongs(3);

    TitleScene title(nullptr);
    platform::clearScreen();
    title.draw();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::readBackBuffer(pixels));
    const auto [left, right] = litColumns(pixels, 895, 945);
    ASSERT_GE(left, 0);
    // The prompt's midpoint must lie within 6 pixels of x = 640.
    EXPECT_NEAR((left + right) / 2, 640, 6);
    EXPECT_GT(right - left, 200);  // the whole prompt, not a part of it

    MusicSelectScene select(nullptr);
    platform::clearScreen();
    select.draw();
    ASSERT_TRUE(platform::readBackBuffer(pixels));
    EXPECT_GE(litColumns(pixels, 100, 116).first, 100);  // heading
    EXPECT_GE(litColumns(pixels, 150, 166).first, 50);   // cursor mark and first row
    EXPECT_LT(litColumns(pixels, 150, 166).first, 70);
}
