// Shared set-up of the shot tests: the kit runs headless from the data
// folder, on a clock the tests step and with the keys the tests hold; one
// game's actors are built as the game scene builds them.
#pragma once

#include <initializer_list>
#include <memory>

#include "app/parameter.h"
#include "game/boss.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "game/music_manager.h"
#include "game/new_out.h"
#include "game/player.h"
#include "support/headless_kit.h"

namespace shotstest {

using testsupport::advanceClock;
using testsupport::inputFrame;
using testsupport::kitStarted;

// The actors of one game, made in the game scene's order; the collision
// world last to be released.
struct Game {
    Game();
    ~Game();

    // One frame of the bullet manager with the keys held.
    void frame(std::initializer_list<int> keys);
    Boss& boss() { return *enemyManager->boss; }

    std::shared_ptr<Player> player;
    std::shared_ptr<EnemyManager> enemyManager;
    std::shared_ptr<BulletManager> bulletManager;
    std::shared_ptr<NewOut> newOut;
    std::shared_ptr<MusicManager> musicManager;
};

}  // namespace shotstest
