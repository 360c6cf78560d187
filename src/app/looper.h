// The Looper runs the game one frame at a time: input, the running scene's
// update and draw, the frames-per-second meter and the frame pacing. It owns
// the scene stack and is the listener every scene switches through.
#pragma once

#include <deque>
#include <functional>
#include <list>
#include <memory>

#include "app/parameter.h"
#include "app/scene.h"

// What the program plugs into the frame. The frame knows scenes only as
// AbstractScene, so the scenes and the tables they need live above it.
struct LooperSetup {
    // Loads every resource table, in the order they depend on one another.
    std::function<void()> loadResources;
    // A new scene of that id, or null for an id the game does not know.
    std::function<std::shared_ptr<AbstractScene>(int sceneId, IOnSceneChangedListener* listener,
                                                 const Parameter& parameter)>
        makeScene;
};

// Registered by the entry point before the first Looper is made.
void setLooperSetup(LooperSetup setup);

class Looper : public IOnSceneChangedListener {
public:
    // Loads every resource table and pushes the title scene.
    Looper();
    ~Looper() override;

    Looper(const Looper&) = delete;
    Looper& operator=(const Looper&) = delete;

    // One frame; always true.
    bool loop();
    void onSceneChanged(int sceneId, const Parameter& parameter, bool clearStack) override;

    // The back is the running scene; the stack holds the only references.
    std::deque<std::shared_ptr<AbstractScene>> scenes;
    // End-of-frame stamps of the millisecond counter, oldest first.
    std::list<int> frameTimes;
    float fps = 0.0f;  // 0 until the first measurement
    int frameCount = 0;

private:
    void drawMeter() const;
    void paceFrame();
};
