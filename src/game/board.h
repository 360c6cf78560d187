// The HUD in the lower right corner: two counter-rotating magic circles, the
// spare-life icons around them and the spare-life number in their middle.
#pragma once

#include "app/task.h"

class Player;

class Board : public Task {
public:
    Board() = default;
    ~Board() override = default;

    // Counts the frames that turn the circles; the game ignores the result.
    bool update() override;
    void draw() override {}

    // Drawn after everything else while the fight runs, so it lies on top.
    void drawStock(const Player& player);

    int frameCount = 0;
};
