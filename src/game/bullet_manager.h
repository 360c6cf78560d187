// Every bullet of a game in flight, in two lists: the player's shots (which
// the boss is tested against) and the boss's bullets (which the ship is tested
// against). Fires the player's volleys, runs the boss's pattern and keeps the
// band thresholds going.
#pragma once

#include <memory>

#include "app/task.h"
#include "game/shot.h"

class EnemyManager;
class MusicManager;
class NewOut;
class Player;

class BulletManager : public Task {
public:
    // The player's list first, then the boss's.
    BulletManager();
    ~BulletManager() override;

    // The game calls update(EnemyManager&, Player&, MusicManager&, NewOut&).
    bool update() override { return true; }
    // One frame of play: the player's volley, the player's shots, the boss's
    // pattern, bullets and thresholds while it fights, and the clearing of
    // the boss's bullets once its HP is gone. Always true.
    bool update(EnemyManager& enemyManager, Player& player, MusicManager& musicManager, NewOut& world);
    // The player's shots, then the boss's bullets over them.
    void draw() override;

    // Filed in the boss's grid.
    std::shared_ptr<Shot> playerShots;
    // Filed in the ship's grid; replaced by a fresh Shot when the boss's HP
    // is gone.
    std::shared_ptr<Shot> enemyShots;
};

// Four shots straight up from the ship, on every third frame of `shot`.
void fireSpreadVolley(Player& player, Shot& shot);
// The same, closer together, while Shift is held.
void fireFocusedVolley(Player& player, Shot& shot);
