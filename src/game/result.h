// The panel shown when a game ends: the phase reached, PERFECT or
// CONGRATULATIONS for a cleared game, and a blinking prompt.
#pragma once

#include "app/task.h"

class EnemyManager;
class Player;

// The prompt's blend parameter at `counter` (the kit clamps it to 0..255): it
// blinks with a period of 80 frames, 128 on the panel's first frame.
int resultPromptAlpha(int counter);

class Result : public Task {
public:
    Result() = default;
    ~Result() override = default;

    bool update() override { return true; }
    void draw() override {}

    // Drawn over the background, the ship and the boss once the game is over.
    void drawPanel(const EnemyManager& enemyManager, const Player& player);

    // Raised by the game scene on every frame the panel shows; it drives the
    // prompt's blinking.
    int counter = 0;
};
