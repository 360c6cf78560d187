// The scene interfaces: every screen of the game is a scene on the Looper's
// stack, and asks its listener (the Looper) to switch to another.
#pragma once

#include "app/parameter.h"

// The scenes the Looper can make.
namespace SceneId {
constexpr int Title = 0;
constexpr int Game = 1;
constexpr int MusicSelect = 2;
}  // namespace SceneId

class IOnSceneChangedListener {
public:
    virtual ~IOnSceneChangedListener() = default;
    // Pushes a new scene of that id, after emptying the stack when
    // clearStack is set. With clearStack the calling scene is destroyed
    // inside this call.
    virtual void onSceneChanged(int sceneId, const Parameter& parameter, bool clearStack) = 0;
};

class AbstractScene {
public:
    explicit AbstractScene(IOnSceneChangedListener* listener) : listener(listener) {}
    virtual ~AbstractScene() = default;
    virtual void update() = 0;
    virtual void draw() = 0;

protected:
    IOnSceneChangedListener* listener;  // the Looper; not owned
};
