// The game program as a player starts it: a start that cannot show a window
// says why on stderr and ends with a non-zero status; closing the start-up
// dialog still ends quietly with 0.
#include <gtest/gtest.h>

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

TEST(GameStart, ClosingTheStartDialogEndsWithZero) {
    const GameRun run = runGame({"GAME_DIALOG_ANSWER=-2"}, 30);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.stderrText, "");
}

}  // namespace
