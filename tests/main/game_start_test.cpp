// The game program as a player starts it: a start that cannot show a window
// says why on stderr and ends with a non-zero status, and so does a window
// that stops showing frames during play; closing the start-up dialog still
// ends quietly with 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/game_process.h"

namespace {

struct GameRun {
    bool finished = false;  // false: still running when the time was up
    int status = -1;
    std::string stderrText;
};

// Runs the game with `env` (NAME=value, or NAME alone to remove it) added to
// this process's environment, for at most `seconds`.
GameRun runGame(const std::vector<std::string>& env, int seconds) {
    testsupport::GameProcess game(env);
    GameRun run;
    run.finished = game.wait(seconds, run.status);
    if (!run.finished) run.status = -1;
    run.stderrText = game.stderrText();
    return run;
}

TEST(GameStart, FailedStartsSayWhyAndEndNonZero) {
    std::error_code ec;
    if (std::filesystem::exists("/dev/dri", ec)) GTEST_SKIP() << "a screen device is present";
    struct Case {
        const char* what;
        std::vector<std::string> env;
        const char* stderrHas;
    };
    const Case cases[] = {
        {"driver asked for, no display", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11", "GAME_DIALOG_ANSWER=0"},
         "x11"},
        {"no driver asked for, no display", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GAME_DIALOG_ANSWER=0"},
         "no display"},
        // The start-up dialog must not wait unseen for an answer.
        {"dialog without a display", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GAME_DIALOG_ANSWER"},
         "no display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameRun run = runGame(c.env, 30);
        ASSERT_TRUE(run.finished) << "the game kept running with no display";
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.stderrText.find("cannot start"), std::string::npos) << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.stderrHas), std::string::npos) << run.stderrText;
    }
}

// The window takes half a second of frames, then none (the preloaded library
// makes SDL's update of the window's pixels fail with its own reason): the
// loop ends as at a close, but the game must not end as one that was played
// and closed.
TEST(GameStart, AWindowThatStopsShowingFramesDuringPlayEndsNonZeroWithTheReason) {
    // The preloaded library comes before the address checker's runtime in
    // the sanitized build, which that runtime otherwise refuses.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    const GameRun run = runGame({"GAME_DIALOG_ANSWER=0", "LD_PRELOAD=" PRESENT_FAILS_PRELOAD, asanOptions}, 60);
    ASSERT_TRUE(run.finished) << "the game ran on after its window stopped showing frames";
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.stderrText.find("cannot show a frame"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("the window is gone (stand-in)"), std::string::npos) << run.stderrText;
}

TEST(GameStart, ClosingTheStartDialogEndsWithZero) {
    const GameRun run = runGame({"GAME_DIALOG_ANSWER=-2"}, 30);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderrText, "");
}

}  // namespace
