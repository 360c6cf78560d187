#include "app/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kit.h"
#include "platform/system.h"

namespace {
constexpr int kFatalExitCode = 99;
constexpr int kRefreshMs = 16;
}  // namespace

void fatalError() {
    // The only caller is the scene switch, asked for a scene that does not
    // exist.
    char function[1024];
    std::snprintf(function, sizeof function, "%s", "Looper::onSceneChanged");
    platform::consolePrintf("異常が発生しました。\n%s\n%s(%d)", "あるはずのないシーンが呼ばれました", function, 73);

    // Keep the report on screen and the window responsive until it is closed.
    while (platform::pumpMessages() == 0) {
        platform::clearScreen();
        platform::present();
        platform::sleepMilliseconds(kRefreshMs);
    }
    platform::kitEnd();
    std::exit(kFatalExitCode);
}
