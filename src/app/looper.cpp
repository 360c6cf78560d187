#include "app/looper.h"

#include <utility>

#include "app/fatal_error.h"
#include "app/font.h"
#include "app/frame_pacing.h"
#include "app/keyboard.h"
#include "app/pad.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {
constexpr int kMeasureEvery = 60;  // frames between two readings of the meter
constexpr int kMeterFont = 1;      // the 16-pixel font

LooperSetup& registeredSetup() {
    static LooperSetup setup;
    return setup;
}
}  // namespace

void setLooperSetup(LooperSetup setup) { registeredSetup() = std::move(setup); }

Looper::Looper() {
    // Everything is loaded before the title is first drawn.
    if (registeredSetup().loadResources) registeredSetup().loadResources();
    onSceneChanged(SceneId::Title, Parameter(), false);
}

Looper::~Looper() {
    frameTimes.clear();
    while (!scenes.empty()) scenes.pop_back();
}

bool Looper::loop() {
    Keyboard::getInstance().update();
    Pad::getInstance().update();

    if (scenes.empty()) return true;  // never between frames; nothing to run
    {
        // A scene that empties the stack is destroyed inside its own update;
        // this reference keeps it alive until the update has returned.
        const std::shared_ptr<AbstractScene> running = scenes.back();
        running->update();
    }
    // Looked up again: a scene pushed during the update is drawn now, once
    // before its first update.
    scenes.back()->draw();

    if (fps != 0.0f) drawMeter();
    frameCount += 1;
    paceFrame();

    if (frameCount == kMeasureEvery) {
        if (static_cast<int>(frameTimes.size()) >= kPacingWindow) {
            const int span = elapsedOnCounter(frameTimes.front(), frameTimes.back());
            fps = measuredFps(span, static_cast<int>(frameTimes.size()), fps);
        }
        frameCount = 0;
    }
    return true;
}

void Looper::drawMeter() const {
    const auto& fonts = Font::getInstance().handles;
    const int font = kMeterFont < static_cast<int>(fonts.size()) ? fonts[kMeterFont] : -1;
    platform::drawFormatWithFont(0, 0, platform::makeColour(255, 255, 255), font, "%s", fpsMeterText(fps).c_str());
}

void Looper::paceFrame() {
    int wait = 0;
    const int stamps = static_cast<int>(frameTimes.size());
    if (stamps >= 1) wait = pacingWait(frameTimes.front(), stamps, platform::millisecondCounter());
    platform::sleepMilliseconds(wait);

    frameTimes.push_back(platform::millisecondCounter());
    if (static_cast<int>(frameTimes.size()) > kPacingWindow) frameTimes.pop_front();
}

void Looper::onSceneChanged(int sceneId, const Parameter& parameter, bool clearStack) {
    if (clearStack) {
        while (!scenes.empty()) scenes.pop_back();
    }
    const auto& makeScene = registeredSetup().makeScene;
    std::shared_ptr<AbstractScene> scene = makeScene ? makeScene(sceneId, this, parameter) : nullptr;
    if (!scene) fatalError();  // an id no scene answers to
    scenes.push_back(scene);
}
