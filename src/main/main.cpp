// The program: ask for the window size, start the kit, run the Looper until
// the window is closed (or can no longer show a frame), end the kit.
#include <cstdio>

#include "app/looper.h"
#include "main/game_setup.h"
#include "platform/kit.h"

namespace {

constexpr int kDialogClosed = 2;
constexpr int kStartFailed = 1;

void runMainLoop() {
    registerGameWithLooper();
    Looper looper;
    if (platform::present() != 0) return;
    while (true) {
        if (platform::pumpMessages() != 0) break;
        if (platform::clearScreen() != 0) break;
        if (!looper.loop()) break;
        if (platform::present() != 0) break;
    }
}

}  // namespace

int main(int, char** argv) {
    // The dialog sets the window scale of the chosen size itself.
    if (platform::showStartDialog() == kDialogClosed) return platform::kitEnd();

    platform::setKeepRunningWhenInactive(true);
    platform::setWindowResizable(false);
    platform::setLogFile(false);
    platform::setFullScreenResolutionMode(0);
    platform::setWindowTitle("キラメロディア2nd ver1.00");
    platform::setWindowedMode(true);
    platform::setScreenMode(1280, 960, 32, 60);

    if (platform::kitStart() != 0) {
        // A start that shows no window must not pass for a game that ran
        // and was closed.
        const std::string reason = platform::kitStartError();
        std::fprintf(stderr, "%s: cannot start: %s\n", argv[0] ? argv[0] : "game",
                     reason.empty() ? "the kit did not start" : reason.c_str());
        platform::kitEnd();
        return kStartFailed;
    }
    platform::setDrawTarget(platform::kBackBuffer);
    runMainLoop();
    // A window that stopped showing frames ends the loop as a close does;
    // the kit's end tells the two apart.
    const int result = platform::kitEnd();
    if (result != 0) std::fprintf(stderr, "%s: %s\n", argv[0] ? argv[0] : "game", platform::kitEndError().c_str());
    return result;
}
