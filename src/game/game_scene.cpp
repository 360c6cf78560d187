#include "game/game_scene.h"

#include "app/pad.h"

GameScene::GameScene(IOnSceneChangedListener* listener, const Parameter& parameter)
    : AbstractScene(listener), parameter(parameter) {}

void GameScene::update() {
    if (Pad::getInstance().get(PadButton::Z) == 1) {
        // Empties the stack, this scene included: nothing of it may be
        // touched after this call.
        listener->onSceneChanged(SceneId::Title, Parameter(), true);
        return;
    }
}

void GameScene::draw() {}
