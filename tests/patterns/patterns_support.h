// Shared set-up of the pattern tests: the kit runs headless from the data
// folder (the bullet sheets and drums load from it) on a clock that stands
// still, so a started drum keeps playing; one fight has a boss, a ship, the
// boss's list and a grid to move the bullets in, and the tests write the
// rise counts and thresholds themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "collision/cell_list.h"
#include "game/boss.h"
#include "game/bullet.h"
#include "game/enemy_manager.h"
#include "game/music_manager.h"
#include "game/patterns/bullet_pattern.h"
#include "game/player.h"
#include "game/shot.h"
#include "support/headless_kit.h"

namespace patterntest {

using testsupport::kitStarted;

// Stops the five drums, so a test sees which ones its bullets start.
void stopDrums();
// Whether band b's drum copy is playing.
bool drumPlaying(int band);

// How many draws of randomInt(max) come before the first one that gives
// `value` after seeding with `seed`; -1 when none does within `limit` draws.
long drawsBefore(uint32_t seed, int max, int value, long limit = 50000000);
// Seeds the random source and throws away `count` draws of randomInt(max).
void seedAndSkip(uint32_t seed, int max, long count);

// The float maths of the patterns, written out for the expectations.
float turns(float fromX, float fromY, float toX, float toY);

struct Fight {
    // The boss fighting at (640, 200), the ship at its start (640, 768), an
    // empty boss's list with every band unset, the rise tables cleared.
    Fight();
    ~Fight();

    Boss& boss() { return *enemyManager->boss; }
    void placeBoss(float x, float y);
    void placeShip(float x, float y);

    // These bands fire on the next call (threshold 7, one entry of each at
    // 7), the others are unset.
    void fireBands(std::initializer_list<int> bands);
    void fireAllBands() { fireBands({0, 1, 2, 3, 4}); }
    // No band fires.
    void silence();

    // The pattern once, as the bullet manager calls it.
    void call(BulletPattern pattern);
    // One fighting frame as the bullet manager runs it: the pattern, then
    // every bullet moves once in the grid (the dead erased), then the list's
    // frame advances. The thresholds are left as the test set them.
    void frame(BulletPattern pattern);

    std::vector<Bullet*> bullets();
    int count() const { return static_cast<int>(enemyShots->bullets.size()); }

    // Declared first, so destroyed after every bullet filed in it.
    CellList grid;
    std::shared_ptr<MusicManager> musicManager;
    std::shared_ptr<Player> player;
    std::shared_ptr<EnemyManager> enemyManager;
    std::shared_ptr<Shot> enemyShots;
};

}  // namespace patterntest
