// The game scene. For now it only holds the chosen song's Parameter and
// goes back to the title when Z is pressed.
#pragma once

#include "app/parameter.h"
#include "app/scene.h"

class GameScene : public AbstractScene {
public:
    GameScene(IOnSceneChangedListener* listener, const Parameter& parameter);

    void update() override;
    void draw() override;

    const Parameter& getParameter() const { return parameter; }

private:
    Parameter parameter;
};
