// The title: the title picture with a slowly blinking prompt; the Z key leads
// to the music-select scene.
#pragma once

#include "app/scene.h"

class TitleScene : public AbstractScene {
public:
    explicit TitleScene(IOnSceneChangedListener* listener);

    void update() override;
    void draw() override;

    int getCounter() const { return counter; }

private:
    int counter = 0;  // frames shown; drives the prompt's blinking
};

// The prompt's opacity (0..256) at a frame count: half at 0, full at 45,
// none at 135, a period of 180 frames.
int titlePromptAlpha(int counter);
