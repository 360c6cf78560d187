// The background of a game: the looping movie behind everything.
#pragma once

#include "app/task.h"

class BackGroundManager : public Task {
public:
    // Starts the background movie playing in a loop; the game never stops it,
    // so it also runs behind the result panel.
    BackGroundManager();
    ~BackGroundManager() override = default;

    bool update() override { return true; }
    // The movie's current picture with its top-left corner at (0, 0).
    void draw() override;
};
