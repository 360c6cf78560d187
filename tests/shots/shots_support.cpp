#include "shots_support.h"

#include <gtest/gtest.h>

#include "music/rise_tables.h"

namespace shotstest {

namespace {

// The data folder's pictures and sounds; sounds run on the stepped clock
// instead of a device.
[[maybe_unused]] const ::testing::Environment* const environment =
    testsupport::kitEnvironment(testsupport::KitSetup().onSteppedClock());

}  // namespace

Game::Game() {
    player = std::make_shared<Player>();
    enemyManager = std::make_shared<EnemyManager>();
    enemyManager->boss = std::make_shared<Boss>(640.0f, -100.0f);
    bulletManager = std::make_shared<BulletManager>();
    newOut = std::make_shared<NewOut>();
    // No song: the analysis tables are the tests' to write.
    musicManager = std::make_shared<MusicManager>(Parameter{});
    resetRiseTables();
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
