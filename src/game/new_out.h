// The collision world of one game: the grid in which the ship meets the
// boss's bullets, the grid in which the boss meets the player's shots, and
// what happens on a hit.
#pragma once

#include "app/task.h"
#include "collision/cell_list.h"

class BulletManager;
class EnemyManager;
class Mover;
class Player;

class NewOut : public Task {
public:
    NewOut() = default;
    // The boss's grid goes first, then the ship's; every actor filed in them
    // must be gone by then.
    ~NewOut() override = default;

    bool update() override { return true; }
    void draw() override {}

    // A boss bullet found by the ship's search: it is removed, and unless the
    // ship is invincible the ship loses a life and starts its respawn. false
    // (nothing changed) when `hit` is no entry of the boss's bullets.
    static bool onPlayerHit(BulletManager& bullets, Player& player, Mover* hit);
    // A player's shot found by the boss's search: it is removed, the boss
    // loses 2 HP and the hit sound restarts. false (nothing changed) when
    // `hit` is no entry of the player's shots; the caller's search loop must
    // stop then, or it would find the same shot for ever.
    static bool onBossHit(BulletManager& bullets, EnemyManager& enemies, Mover* hit);

    CellList playerGrid;  // the ship and the boss's bullets
    CellList bossGrid;    // the boss and the player's shots
};
