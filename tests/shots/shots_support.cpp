#include "shots_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "game_driver.h"
#include "app/keyboard.h"
#include "app/pad.h"
#include "music/rise_tables.h"
#include "platform/input.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace shotstest {

namespace {

bool gKitStarted = false;
int gClockMs = 1000;

class ShotsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The pictures and sounds come from the generated data folder.
        if (const char* dataDir = std::getenv("GAME_DATA_DIR")) std::filesystem::current_path(dataDir);
        platform::setClockSource([] { return gClockMs; });
        platform::setSleepFunction([](int) {});
        // Sounds run on the stepped clock instead of a device.
        platform::setAudioDeviceAllowed(false);
        platform::setWindowTitle("shots test");
        platform::setWindowedMode(true);
        platform::setScreenMode(1280, 960, 32, 60);
        gKitStarted = platform::kitStart() == 0;
        inputFrame({});
    }

    void TearDown() override {
        if (gKitStarted) platform::kitEnd();
        platform::injectKeys(nullptr);
        platform::injectPad(-1);
        platform::setClockSource({});
        platform::setSleepFunction({});
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ShotsEnvironment);

}  // namespace

bool kitStarted() { return gKitStarted; }

void advanceClock(int ms) { gClockMs += ms; }

void inputFrame(std::initializer_list<int> keys) {
    uint8_t state[256] = {};
    for (int k : keys) state[k] = 1;
    platform::injectKeys(state);
    platform::injectPad(0);
    Keyboard::getInstance().update();
    Pad::getInstance().update();
}

Game::Game() {
    player = std::make_shared<Player>();
    enemyManager = std::make_shared<EnemyManager>();
    enemyManager->boss = std::make_shared<Boss>(640.0f, -100.0f);
    bulletManager = std::make_shared<BulletManager>();
    newOut = std::make_shared<NewOut>();
    // No song: the analysis tables are the tests' to write.
    musicManager = std::make_shared<MusicManager>(Parameter{});
    driver::resetAnalysisTables();
}

Game::~Game() {
    musicManager.reset();
    bulletManager.reset();
    enemyManager.reset();
    player.reset();
    newOut.reset();
}

void Game::frame(std::initializer_list<int> keys) {
    inputFrame(keys);
    bulletManager->update(*enemyManager, *player, *musicManager, *newOut);
}

}  // namespace shotstest
