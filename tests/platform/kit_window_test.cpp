// The kit's life, the window at its scales, the frame operations, the
// console, the message box and the start-up dialog's answers.
#include <SDL.h>

#include <cstdlib>

#include "graphics_test_support.h"
#include "platform/detail/core.h"
#include "platform/text.h"

using namespace coretest;
using namespace platform;

namespace {

TEST(KitLife, EndWithoutStartReturnsZeroAndFrameOperationsFail) {
    EXPECT_FALSE(kitRunning());
    EXPECT_EQ(kitEnd(), 0);
    EXPECT_NE(present(), 0);
    EXPECT_NE(clearScreen(), 0);
    EXPECT_NE(pumpMessages(), 0);
    std::vector<uint32_t> pixels;
    EXPECT_FALSE(readBackBuffer(pixels));
    int w = -1, h = -1;
    windowSize(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(KitLife, WindowShowsTheSurfaceAtTheChosenScale) {
    struct Case {
        double scaleX, scaleY;
        int width, height;
    };
    const Case cases[] = {{1.0, -1, 1280, 960}, {0.8, -1, 1024, 768}, {0.5, -1, 640, 480}, {0.5, 1.0, 640, 960}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        setWindowScale(c.scaleX, c.scaleY);
        ASSERT_EQ(kitStart(), 0);
        EXPECT_TRUE(kitRunning());
        int w = 0, h = 0;
        windowSize(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // The surface stays 1280 x 960 whatever the window.
        EXPECT_EQ(drawBox(1270, 950, 1280, 960, makeColour(255, 255, 255), true), 0);
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(readBackBuffer(pixels));
        ASSERT_EQ(pixels.size(), 1280u * 960u);
        EXPECT_EQ(pixels.back(), kWhite);
        EXPECT_EQ(present(), 0);
        EXPECT_EQ(kitEnd(), 0);
        EXPECT_FALSE(kitRunning());
    }
    setWindowScale(1.0, -1);
}

TEST(KitLife, SettingsBeforeStart) {
    EXPECT_EQ(setScreenMode(1280, 960, 32, 60), 0);
    EXPECT_EQ(setScreenMode(640, 480, 32, 60), -1);
    EXPECT_EQ(setScreenMode(1280, 960, 16, 60), -1);
    setWindowScale(0.8, -1);
    EXPECT_DOUBLE_EQ(windowScaleX(), 0.8);
    EXPECT_DOUBLE_EQ(windowScaleY(), 0.8);
    // Nonsense scales are ignored.
    setWindowScale(0.0, -1);
    setWindowScale(-2.0, -1);
    EXPECT_DOUBLE_EQ(windowScaleX(), 0.8);
    setWindowScale(1.0, -1);
}

// What SDL does on a display whose pixel format it cannot write (8 bits
// with a palette): the window has no pixels of its own.
SDL_Surface* noWindowPixels(SDL_Window*) {
    SDL_SetError("Unknown window pixel format");
    return nullptr;
}

// A window that cannot show the game must not end as a game that was played
// and closed: at the start the kit refuses with SDL's reason, and a present
// that fails later makes the kit's end non-zero with the reason.
TEST(KitLife, AWindowThatCannotShowAFrameIsAFailureWithTheReason) {
    detail::setWindowSurfaceSource(noWindowPixels);
    EXPECT_NE(kitStart(), 0);
    EXPECT_FALSE(kitRunning());
    EXPECT_NE(kitStartError().find("Unknown window pixel format"), std::string::npos) << kitStartError();
    detail::setWindowSurfaceSource(nullptr);
    EXPECT_EQ(kitEnd(), 0);

    ASSERT_EQ(kitStart(), 0);
    EXPECT_EQ(present(), 0);
    detail::setWindowSurfaceSource(noWindowPixels);
    EXPECT_NE(present(), 0);
    detail::setWindowSurfaceSource(nullptr);
    EXPECT_NE(kitEnd(), 0);
    EXPECT_NE(kitEndError().find("Unknown window pixel format"), std::string::npos) << kitEndError();

    // The next run starts afresh and ends with 0.
    ASSERT_EQ(kitStart(), 0);
    EXPECT_EQ(kitEndError(), "");
    EXPECT_EQ(present(), 0);
    EXPECT_EQ(kitEnd(), 0);
    EXPECT_EQ(kitEndError(), "");
}

class KitFrame : public KitTest {};

TEST_F(KitFrame, ClearPresentAndCloseRequest) {
    ASSERT_EQ(drawBox(0, 0, 10, 10, makeColour(255, 0, 0), true), 0);
    // Clearing blackens the whole surface, also outside the drawing area.
    ASSERT_EQ(setDrawArea(100, 100, 200, 200), 0);
    ASSERT_EQ(clearScreen(), 0);
    EXPECT_EQ(pixel(5, 5), kBlack);
    int l, t, r, b;
    getDrawArea(&l, &t, &r, &b);
    EXPECT_EQ(l, 100);  // clearing resets nothing else
    EXPECT_EQ(present(), 0);
    EXPECT_EQ(pumpMessages(), 0);
    EXPECT_EQ(setDrawTarget(5), -1);
    requestWindowClose();
    EXPECT_NE(pumpMessages(), 0);
    EXPECT_NE(pumpMessages(), 0);  // it stays closed
}

TEST_F(KitFrame, DrawingStateIsFreshAfterARestart) {
    ASSERT_EQ(setBlendMode(BlendAlpha, 10), 0);
    ASSERT_EQ(setDrawArea(0, 0, 1, 1), 0);
    ASSERT_EQ(kitEnd(), 0);
    ASSERT_EQ(kitStart(), 0);
    ASSERT_EQ(drawBox(0, 0, 10, 10, makeColour(255, 0, 0), true), 0);
    EXPECT_EQ(pixel(5, 5), kRed);
}

TEST_F(KitFrame, KitEndReleasesEveryGraph) {
    const int g = loadPicture(TestPicture(2, 2, kRed));
    ASSERT_NE(g, -1);
    ASSERT_EQ(kitEnd(), 0);
    EXPECT_FALSE(isGraph(g));
    ASSERT_EQ(kitStart(), 0);
    EXPECT_EQ(drawGraph(0, 0, g, true), -1);
}

TEST_F(KitFrame, ReleaseHandleDispatchesByKind) {
    const int g = loadPicture(TestPicture(2, 2, kRed));
    const std::string path = folder_.file("soft.png");
    ASSERT_TRUE(writePng(path, TestPicture(2, 2, kRed)));
    const int s = loadSoftImage(path.c_str());
    ASSERT_NE(g, -1);
    ASSERT_NE(s, -1);
    EXPECT_EQ(releaseHandle(g), 0);
    EXPECT_FALSE(isGraph(g));
    EXPECT_EQ(releaseHandle(s), 0);
    int w;
    EXPECT_EQ(softImageSize(s, &w, &w), -1);
    for (int bad : {-1, 0, g, s, 0x7f000000}) EXPECT_EQ(releaseHandle(bad), -1) << bad;
}

TEST(KitConsole, LinesJoinUntilANewline) {
    ASSERT_EQ(kitStart(), 0);
    consolePrintf("%s", "異常が発生しました。\nfirst");
    consolePrintf(" part %d\n", 2);
    consolePrintf("third\n\nfifth");
    EXPECT_EQ(consoleLines(),
              (std::vector<std::string>{"異常が発生しました。", "first part 2", "third", "", "fifth"}));
    // Presenting draws the lines at the top left, in white with a dark edge.
    ASSERT_EQ(setBlendMode(BlendAlpha, 0), 0);  // the game's blend state does not hide it
    EXPECT_EQ(present(), 0);
    if (createFont(nullptr, 16, 0, kFontTypeEdge | kFontTypeAntialias) != -1) {
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(readBackBuffer(pixels));
        int bright = 0;
        for (int y = 0; y < 18 * 5; ++y)
            for (int x = 0; x < 200; ++x) bright += channel(pixels[y * kSurfaceWidth + x], 8) > 200;
        EXPECT_GT(bright, 20);
    }
    EXPECT_EQ(kitEnd(), 0);
    EXPECT_TRUE(consoleLines().empty());
}

TEST(KitMessageBox, HandlerReplacesTheBox) {
    std::vector<std::pair<std::string, std::string>> shown;
    setMessageBoxHandler([&](const std::string& text, const std::string& caption) { shown.emplace_back(text, caption); });
    showMessageBox("フォント読込失敗", "");
    showMessageBox(nullptr, nullptr);
    setMessageBoxHandler(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "フォント読込失敗");
    EXPECT_EQ(shown[0].second, "");
    EXPECT_EQ(shown[1].first, "");
    // Headless, the real box only logs: this returns instead of waiting.
    showMessageBox("headless", "test");
}

TEST(KitStartDialog, PresetAnswersChooseTheScale) {
    struct Case {
        int answer;
        int result;
        double scale;
    };
    const Case cases[] = {{0, 1, 1.0}, {1, 1, 0.8}, {2, 1, 0.5}, {-2, 2, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        setWindowScale(0.25, -1);
        setStartDialogAnswer(c.answer);
        EXPECT_EQ(showStartDialog(), c.result);
        EXPECT_DOUBLE_EQ(windowScaleX(), c.scale);
        EXPECT_DOUBLE_EQ(windowScaleY(), c.scale);
    }
    // With nobody to answer and no display, the game starts at full size.
    setStartDialogAnswer(-1);
    setWindowScale(0.25, -1);
    EXPECT_EQ(showStartDialog(), 1);
    EXPECT_DOUBLE_EQ(windowScaleX(), 1.0);
}

// SDL's X11 video ended and started again in one process now and then misses
// the display, so the video the dialog ran on must go on into the game's
// window. Headless the dialog shows nothing, but the hand-over is the same.
TEST(KitStartDialog, TheKitStartGoesOnWithTheDialogsVideo) {
    // From nothing running, as in a fresh process (an earlier dialog may
    // have left its video to a kit start that never came).
    SDL_Quit();
    setStartDialogAnswer(-1);
    unsetenv("GAME_DIALOG_ANSWER");
    ASSERT_EQ(showStartDialog(), 1);
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the dialog ended the video before the game's window";
    // A window of that video outlives the kit's start only if the start did
    // not end the video and start it again.
    SDL_Window* before = SDL_CreateWindow("before", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
    ASSERT_NE(before, nullptr);
    const Uint32 id = SDL_GetWindowID(before);
    ASSERT_EQ(kitStart(), 0);
    EXPECT_EQ(SDL_GetWindowFromID(id), before);
    SDL_DestroyWindow(before);
    EXPECT_EQ(kitEnd(), 0);
    // The kit's end ends it: nothing is left running.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(KitStartDialog, EnvironmentAnswer) {
    setenv("GAME_DIALOG_ANSWER", "2", 1);
    setWindowScale(1.0, -1);
    EXPECT_EQ(showStartDialog(), 1);
    EXPECT_DOUBLE_EQ(windowScaleX(), 0.5);
    setenv("GAME_DIALOG_ANSWER", "-2", 1);
    EXPECT_EQ(showStartDialog(), 2);
    unsetenv("GAME_DIALOG_ANSWER");
    setWindowScale(1.0, -1);
}

}  // namespace
