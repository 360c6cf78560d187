// The HUD in the lower right corner: two counter-rotating magic circles, the
// spare-life icons around them and the spare-life number in their middle.
#pragma once

#include "app/task.h"

class Player;

// The magic circles' turn in radians after `frameCount` frames (A turns by
// minus this, B by plus this): one full turn every 720 frames.
float magicCircleAngle(int frameCount);

// Centre of the spare-life icon `index` on the ring about the circles.
struct StockIconPosition {
    float x = 0.0f;
    float y = 0.0f;
};
StockIconPosition stockIconPosition(int index);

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
