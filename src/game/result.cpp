/*
 * Draws the end-of-game panel over a box at 200 alpha: title, level line, a verdict only when
 * phase 10 was reached, then the blinking prompt; font size and blend mode are reset after use, so
 * each centring measures with the size just set.
 */
#include "game/result.h"

#include <cmath>

#include "game/enemy_manager.h"
#include "game/player.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace {

constexpr int kCentreX = 640;
constexpr const char* kTitle = "- Result -";
constexpr const char* kPerfect = "PERFECT！";
constexpr const char* kCongratulations = "CONGRATULATIONS！";
constexpr const char* kLevelLine = "到達ステージは Lv%d です";
constexpr const char* kPrompt = "Zキーを押すとタイトルに戻ります";

// x that centres `text` on the panel with the default font at its size now.
int centredX(const char* text) { return kCentreX - platform::stringWidth(text, -1) / 2; }

}  // namespace

int resultPromptAlpha(int counter) {
    // The angle grows π/40 per frame: counter 0 gives 128, counter 20 gives 256, counter 60 gives
    // 0.
    const float s = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(counter) * 0.07853982f)));
    return static_cast<int>(s * 128.0f + 128.0f);
}

void Result::drawPanel(const EnemyManager& enemyManager, const Player& player) {
    const platform::Colour white = platform::makeColour(255, 255, 255);
    const platform::Colour yellow = platform::makeColour(255, 255, 0);
    // Without a boss the level shown is 0.
    const int phase = enemyManager.boss ? enemyManager.boss->phase : 0;

    platform::setBlendMode(platform::BlendAlpha, 200);
    platform::drawBox(340, 280, 940, 680, platform::makeColour(0, 0, 0), true);
    platform::setBlendMode(platform::BlendNone, 0);

    platform::setDefaultFontSize(32);
    platform::drawString(centredX(kTitle), 380, kTitle, white, 0);
    // Centred on the line as written, "%d" and all, so the line stays put
    // whatever the level.
    platform::drawFormat(centredX(kLevelLine), 480, white, kLevelLine, phase);
    if (phase == 10) {
        // PERFECT only when the spare lives are still at their starting 2.
        const char* verdict = player.stock == 2 ? kPerfect : kCongratulations;
        platform::drawFormat(centredX(verdict), 530, yellow, "%s", verdict);
    }

    // Set before centredX so the prompt is measured at its drawing size.
    platform::setDefaultFontSize(16);
    platform::setBlendMode(platform::BlendAlpha, resultPromptAlpha(counter));
    platform::drawString(centredX(kPrompt), 630, kPrompt, white, 0);
    platform::setBlendMode(platform::BlendNone, 0);
}
