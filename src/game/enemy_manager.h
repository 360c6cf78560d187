// Holds the boss of a game; everything that needs the boss reaches it here.
#pragma once

#include <memory>

#include "app/task.h"
#include "game/boss.h"

class EnemyManager : public Task {
public:
    EnemyManager() = default;
    ~EnemyManager() override;

    // Steps the boss (if any). Always true.
    bool update() override;
    void draw() override;

    std::shared_ptr<Boss> boss;  // empty until the game stores its boss
};
