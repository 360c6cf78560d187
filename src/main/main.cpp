// The program: ask for the window size, start the kit, run the Looper until
// the window is closed, end the kit.
#include "app/looper.h"
#include "main/game_setup.h"
#include "platform/kit.h"

namespace {

constexpr int kDialogClosed = 2;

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

int main() {
    // The dialog sets the window scale of the chosen size itself.
    if (platform::showStartDialog() == kDialogClosed) return platform::kitEnd();

    platform::setKeepRunningWhenInactive(true);
    platform::setWindowResizable(false);
    platform::setLogFile(false);
    platform::setFullScreenResolutionMode(0);
    platform::setWindowTitle("キラメロディア2nd ver1.00");
    platform::setWindowedMode(true);
    platform::setScreenMode(1280, 960, 32, 60);

    if (platform::kitStart() != 0) return platform::kitEnd();
    platform::setDrawTarget(platform::kBackBuffer);
    runMainLoop();
    return platform::kitEnd();
}
