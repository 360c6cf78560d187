// The game program as a player starts it: a start that cannot show a window
// says why on stderr and ends with a non-zero status; closing the start-up
// dialog still ends quietly with 0.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct GameRun {
    bool finished = false;  // false: still running when the time was up
    int status = -1;
    std::string stderrText;
};

// Runs the game with `env` (NAME=value, or NAME alone to remove it) added to
// this process's environment, for at most `seconds`.
GameRun runGame(const std::vector<std::string>& env, int seconds) {
    const char* buildDir = std::getenv("GAME_BUILD_DIR");
    const std::string program = std::string(buildDir ? buildDir : ".") + "/game";
    char errName[] = "/tmp/game_start_err_XXXXXX";
    const int errFd = mkstemp(errName);
    GameRun run;
    if (errFd < 0) return run;
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(errFd, 2);
        if (const char* data = std::getenv("GAME_DATA_DIR")) (void)chdir(data);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(errFd);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pid_t done = 0;
    while (pid > 0 && (done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (pid > 0 && done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (done == pid) {
        run.finished = true;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::ifstream in(errName);
    std::stringstream text;
    text << in.rdbuf();
    run.stderrText = text.str();
    std::remove(errName);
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
