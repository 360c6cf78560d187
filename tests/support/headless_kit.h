// The kit as the tests run it: started once per test program on the
// offscreen driver, in the data folder or in a temporary folder of fixtures,
// with message boxes recorded instead of shown and the input injected. A test
// that needs the kit skips when it does not start, except in CI (CI=true),
// where a skip would pass without having tested anything: there it fails.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct KitSetup {
    // Writes the fixtures into the temporary folder the program runs in.
    // Unset: the program runs in the data folder (GAME_DATA_DIR).
    std::function<void(const std::string& folder)> fixtures;
    // Sounds play on a clock the tests step (clockNow, advanceClock) instead
    // of a device, and sleeping returns at once.
    bool steppedClock = false;
    // Runs once the kit has started.
    std::function<void()> afterStart;

    KitSetup& inFolderOf(std::function<void(const std::string& folder)> write) {
        fixtures = std::move(write);
        return *this;
    }
    KitSetup& onSteppedClock() {
        steppedClock = true;
        return *this;
    }
};

// True when the tests run in CI (the environment variable CI is "true").
bool inCi();

// Adds the program's environment that starts the kit before the first test
// and ends it after the last; under CI, a kit that does not start fails the
// program.
::testing::Environment* kitEnvironment(KitSetup setup);

bool kitStarted();
// The temporary folder of fixtures, or the data folder.
const std::string& workFolder();
// Texts of the message boxes shown since the kit started.
const std::vector<std::string>& messageBoxes();

// The stepped clock, in milliseconds (from 1000).
int clockNow();
void advanceClock(int ms);

// Sets the keys that are down (all others up) and the pad bits for the
// following frames.
void holdKeys(std::initializer_list<int> keys, int padBits = 0);
// Holds these keys and samples one frame of input, as the frame loop does
// before the scene's update.
void inputFrame(std::initializer_list<int> keys);

}  // namespace testsupport

// Ends the test when `started` is false: a skip, or a failure under CI, where
// a device or kit that does not start is a fault of the set-up, not a reason
// to pass. `why` says what did not start.
#define SKIP_UNLESS_STARTED(started, why)                                                  \
    do {                                                                                   \
        if (!(started)) {                                                                  \
            if (::testsupport::inCi()) {                                                   \
                FAIL() << (why) << " (CI=true: a skipped test would pass without testing)"; \
            } else {                                                                       \
                GTEST_SKIP() << (why);                                                     \
            }                                                                              \
        }                                                                                  \
    } while (0)

// The same for the program's kit.
#define SKIP_UNLESS_KIT() SKIP_UNLESS_STARTED(::testsupport::kitStarted(), "the kit does not start here")
