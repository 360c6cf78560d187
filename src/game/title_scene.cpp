#include "game/title_scene.h"

#include <cmath>
#include <cstring>

#include "app/keyboard.h"
#include "app/new_image.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/text.h"

namespace {

constexpr const char* kPrompt = "Zキーを押してゲームを開始します";
// The counter goes back to 0 after this many whole blinks, so that it never
// overflows and its float stays exact; the blink runs on without a jump.
constexpr int kCounterWrap = 180 * 10000;

}  // namespace

int titlePromptAlpha(int counter) {
    const float angle = static_cast<float>(counter) * 0.034906585f;  // pi / 90 per frame
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    return static_cast<int>(s * 128.0f + 128.0f);
}

TitleScene::TitleScene(IOnSceneChangedListener* listener) : AbstractScene(listener) {}

void TitleScene::update() {
    // Only the Z key itself starts: neither Return nor the pad do.
    if (Keyboard::getInstance().get(platform::key::Z) == 1) {
        listener->onSceneChanged(SceneId::MusicSelect, Parameter(), false);
        return;
    }
    counter += 1;
    if (counter >= kCounterWrap) counter = 0;
}

void TitleScene::draw() {
    const auto& title = NewImage::getInstance().title;
    platform::drawGraph(0, 0, title ? title->handle : -1, true);
    platform::setDefaultFontSize(32);
    // Outlined text from here on, for the whole program.
    platform::setDefaultFontType(1);
    platform::setBlendMode(platform::BlendAlpha, titlePromptAlpha(counter));
    const int width = platform::stringWidth(kPrompt, static_cast<int>(std::strlen(kPrompt)));
    const int x = 640 - width / 2;
    platform::drawString(x, 900, kPrompt, platform::makeColour(0, 0, 0), platform::makeColour(255, 255, 255));
    platform::setBlendMode(platform::BlendNone, 0);
}
