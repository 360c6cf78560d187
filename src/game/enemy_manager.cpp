/*
 * Passes update and draw on to the boss, when one is stored.
 */
#include "game/enemy_manager.h"

EnemyManager::~EnemyManager() = default;

bool EnemyManager::update() {
    if (boss) boss->update();
    return true;
}

void EnemyManager::draw() {
    if (boss) boss->draw();
}
