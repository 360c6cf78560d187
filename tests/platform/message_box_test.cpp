// The message box while the game is starting: it holds start-up until it is
// closed, lives in the game's own process (so it goes with the game), and a
// SIGTERM while it is up ends the game as a closed window does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

#include "platform/detail/dialog_parts.h"
#include "platform/kit.h"

namespace {

// Child processes of this process, over all its threads.
int childProcesses() {
    int count = 0;
    const std::string tasks = "/proc/" + std::to_string(getpid()) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/children");
        std::string pid;
        while (in >> pid) ++count;
    }
    closedir(dir);
    return count;
}

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(platform::kitStart(), 0);
        // A box that never closes fails the test instead of hanging it.
        alarm(30);
    }
    void TearDown() override {
        alarm(0);
        if (helper.joinable()) helper.join();
        platform::kitEnd();
    }

    // After `ms`, notes how many child processes there are, then does `act`.
    template <class Act>
    void after(int ms, Act act) {
        helper = std::thread([this, ms, act] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            childrenWhileShown = childProcesses();
            act();
        });
    }

    std::thread helper;
    std::atomic<int> childrenWhileShown{-1};
};

TEST_F(MessageBox, SigtermWhileShownClosesItAndEndsTheGame) {
    after(300, [] { kill(getpid(), SIGTERM); });
    EXPECT_TRUE(platform::detail::runMessageBoxWindow("フォント読込失敗", ""));
    helper.join();
    EXPECT_EQ(childrenWhileShown.load(), 0) << "the box ran in a process of its own";
    // Start-up goes on; the game's next message pump reports the window closed.
    EXPECT_TRUE(platform::kitRunning());
    EXPECT_NE(platform::pumpMessages(), 0);
}

TEST_F(MessageBox, OkClosesItAndTheGameGoesOn) {
    after(300, [] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        SDL_PushEvent(&e);
    });
    EXPECT_TRUE(platform::detail::runMessageBoxWindow("フォント読込失敗", ""));
    helper.join();
    EXPECT_EQ(childrenWhileShown.load(), 0);
    EXPECT_EQ(platform::pumpMessages(), 0);
}

}  // namespace
