/*
 * Starts and ends the kit once per test program through a gtest environment, and keeps the state
 * the helpers share in one static KitState. startKit picks the folder, installs the message-box,
 * clock and sleep hooks, sets the screen and starts the kit; endKit undoes each of these. The
 * stepped clock is only the integer that advanceClock moves and the installed clock source reads,
 * and inputFrame injects keys before sampling the keyboard and pad.
 */
#include "support/headless_kit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/keyboard.h"
#include "app/pad.h"
#include "platform/input.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace testsupport {

namespace {

struct KitState {
    bool started = false;
    bool steppedClock = false;
    bool ownFolder = false;
    std::string folder;
    std::string previousFolder;
    std::vector<std::string> messageBoxes;
    // The stepped clock starts at 1000 ms and moves only through advanceClock.
    int clockMs = 1000;
};

KitState& state() {
    static KitState s;
    return s;
}

// Starts the kit as `setup` says; false when it did not start (the reason is
// in kitStartError).
bool startKit(const KitSetup& setup) {
    KitState& s = state();
    // Overwrite flag 0: a driver already chosen in the environment is kept.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::error_code ec;
    s.previousFolder = std::filesystem::current_path(ec).string();
    s.ownFolder = static_cast<bool>(setup.fixtures);
    if (s.ownFolder) {
        char pattern[] = "/tmp/game_test_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (!dir) return false;
        s.folder = dir;
        // Fixtures are written before the kit starts, so it loads them from this folder.
        setup.fixtures(s.folder);
    } else if (const char* dataDir = std::getenv("GAME_DATA_DIR")) {
        s.folder = dataDir;
    } else {
        s.folder = s.previousFolder;
    }
    std::filesystem::current_path(s.folder, ec);
    s.messageBoxes.clear();
    platform::setMessageBoxHandler([](const std::string& text, const std::string&) { state().messageBoxes.push_back(text); });
    s.steppedClock = setup.steppedClock;
    if (s.steppedClock) {
        platform::setClockSource([] { return state().clockMs; });
        platform::setSleepFunction([](int) {});
        platform::setAudioDeviceAllowed(false);
    }
    platform::setWindowTitle("test");
    platform::setWindowedMode(true);
    platform::setScreenMode(1280, 960, 32, 60);
    // Started only when both the kit and the choice of the back buffer as draw target return 0.
    s.started = platform::kitStart() == 0 && platform::setDrawTarget(platform::kBackBuffer) == 0;
    if (!s.started) return false;
    // One empty input frame so Keyboard and Pad begin with every key up.
    inputFrame({});
    if (setup.afterStart) setup.afterStart();
    return true;
}

void endKit() {
    KitState& s = state();
    if (platform::kitRunning()) platform::kitEnd();
    s.started = false;
    platform::injectKeys(nullptr);
    platform::injectPad(-1);
    if (s.steppedClock) {
        platform::setClockSource({});
        platform::setSleepFunction({});
        platform::setAudioDeviceAllowed(true);
    }
    std::error_code ignored;
    // Back to the folder the program began in, or the root when that was unknown, before the
    // temporary folder is removed.
    std::filesystem::current_path(s.previousFolder.empty() ? "/" : s.previousFolder, ignored);
    if (s.ownFolder) std::filesystem::remove_all(s.folder, ignored);
}

class KitEnvironment : public ::testing::Environment {
public:
    explicit KitEnvironment(KitSetup setup) : setup_(std::move(setup)) {}
    // A failure here does not stop the tests: each checks the kit itself
    // (SKIP_UNLESS_KIT), or fails on what it cannot do without it.
    void SetUp() override {
        if (startKit(setup_)) return;
        const std::string why = "the kit does not start here: " + platform::kitStartError();
        // Under CI the failure counts against the program; elsewhere the message only goes to
        // stderr and the tests skip.
        if (inCi()) ADD_FAILURE() << why;
        else std::fprintf(stderr, "%s\n", why.c_str());
    }
    void TearDown() override { endKit(); }

private:
    KitSetup setup_;
};


}  // namespace

bool inCi() {
    const char* ci = std::getenv("CI");
    // Only the exact text true counts.
    return ci && std::strcmp(ci, "true") == 0;
}

::testing::Environment* kitEnvironment(KitSetup setup) {
    return ::testing::AddGlobalTestEnvironment(new KitEnvironment(std::move(setup)));
}

bool kitStarted() { return state().started; }
const std::string& workFolder() { return state().folder; }
const std::vector<std::string>& messageBoxes() { return state().messageBoxes; }

int clockNow() { return state().clockMs; }
void advanceClock(int ms) { state().clockMs += ms; }

void holdKeys(std::initializer_list<int> keys, int padBits) {
    uint8_t keyState[256] = {};
    // Key codes index a 256-entry table, so each must be below 256.
    for (int k : keys) keyState[k] = 1;
    platform::injectKeys(keyState);
    platform::injectPad(padBits);
}

void inputFrame(std::initializer_list<int> keys) {
    holdKeys(keys);
    Keyboard::getInstance().update();
    Pad::getInstance().update();
}

}  // namespace testsupport
