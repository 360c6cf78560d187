// Holds the boss of a game; everything that needs the boss reaches it here.
#pragma once

#include <memory>

#include "game/boss.h"
#include "app/task.h"

class EnemyManager : public Task {
public:
    bool update() override { return true; }
    void draw() override {}

    std::shared_ptr<Boss> boss;
};
