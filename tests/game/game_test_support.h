// Shared set-up of the whole-game tests: a driver working from the data
// folder, and helpers to put the fight into the state a test needs.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "game/boss.h"
#include "game/bullet.h"
#include "game/bullet_manager.h"
#include "game/enemy_manager.h"
#include "app/looper.h"
#include "game/game_scene.h"
#include "game/result.h"
#include "game/player.h"
#include "game/shot.h"
#include "game_driver.h"

namespace gametest {

inline driver::Options options(uint32_t seed = 1) {
    driver::Options o;
    o.seed = seed;
    if (const char* dir = std::getenv("GAME_DATA_DIR")) o.dataDir = dir;
    return o;
}

// A play-list index no song answers to: the game runs without a song.
constexpr int kNoSong = 999;

inline Boss& boss(GameScene& game) { return *game.enemyManager->boss; }
inline Shot& enemyShots(GameScene& game) { return *game.bulletManager->enemyShots; }
inline Shot& playerShots(GameScene& game) { return *game.bulletManager->playerShots; }

// A still bullet of the small sheet at (x, y) moving `speed` along `angle`.
inline std::shared_ptr<Bullet> bulletAt(float x, float y, float angle = 0.0f, float speed = 0.0f) {
    return std::make_shared<Bullet>(x, y, angle, speed, 0, 0, 0, -1);
}

// Runs the boss's entry until it fights.
inline void untilBossFights(driver::GameDriver& d) {
    d.runUntil([&] { return boss(*d.game()).state == BossState::Fighting; }, 400);
}

}  // namespace gametest
