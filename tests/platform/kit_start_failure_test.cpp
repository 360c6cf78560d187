// Starting without a display: the kit refuses a driver that shows nothing
// unless it was asked for by name, says why, and the start-up dialog never
// waits for an answer nobody can give.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/kit.h"

namespace {

// Sets or removes environment variables for one test and puts them back.
class ScopedEnv {
public:
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }
    void set(const char* name, const char* value) {
        remember(name);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }

private:
    void remember(const char* name) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// No display of any kind; a machine with a real screen device could still
// start on it, and there the test cannot take the display away.
bool removeDisplays(ScopedEnv& env) {
    env.set("DISPLAY", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    std::error_code ec;
    return !std::filesystem::exists("/dev/dri", ec);
}

TEST(KitStartFailure, WithoutADisplayOnlyANamedHeadlessDriverStarts) {
    struct Case {
        const char* driver;  // SDL_VIDEODRIVER, nullptr for unset
        bool starts;
        const char* reasonHas;
    };
    const Case cases[] = {
        {"x11", false, "x11"},               // the driver asked for has no display
        {nullptr, false, "no display"},      // SDL would fall back on offscreen by itself
        {"offscreen", true, ""},             // tests and headless runs ask for it by name
        {"x11,offscreen", true, ""},         // a list that names it also asks for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "(unset)");
        ScopedEnv env;
        if (!removeDisplays(env)) GTEST_SKIP() << "a screen device is present";
        env.set("SDL_VIDEODRIVER", c.driver);
        const int started = platform::kitStart();
        EXPECT_EQ(started == 0, c.starts);
        EXPECT_EQ(platform::kitRunning(), c.starts);
        if (c.starts) {
            EXPECT_EQ(platform::kitStartError(), "");
        } else {
            const std::string reason = platform::kitStartError();
            EXPECT_NE(reason.find("no display"), std::string::npos) << reason;
            EXPECT_NE(reason.find(c.reasonHas), std::string::npos) << reason;
        }
        EXPECT_EQ(platform::kitEnd(), 0);
    }
}

TEST(KitStartFailure, StartDialogWithoutADisplayReturnsAtOnce) {
    ScopedEnv env;
    if (!removeDisplays(env)) GTEST_SKIP() << "a screen device is present";
    env.set("SDL_VIDEODRIVER", nullptr);
    env.set("GAME_DIALOG_ANSWER", nullptr);
    platform::setStartDialogAnswer(-1);
    // In a child, so that a dialog waiting for ever fails the test instead
    // of hanging it.
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        platform::setWindowScale(0.5, -1);
        const int result = platform::showStartDialog();
        // Start-up goes on without a size chosen, and the kit refuses.
        const bool ok = result == 1 && platform::windowScaleX() == 0.5 && platform::kitStart() != 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the start-up dialog waited for an answer without a display";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
