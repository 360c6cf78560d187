// Base of every game object: one step per frame and one drawing.
#pragma once

class Task {
public:
    virtual ~Task() = default;
    // One frame's step; for a bullet, whether it stays alive.
    virtual bool update() = 0;
    virtual void draw() = 0;
};
