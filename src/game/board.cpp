#include "game/board.h"

#include <cmath>
#include <cstdio>

#include "app/font.h"
#include "app/image.h"
#include "game/player.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace {

constexpr float kCentreX = 1230.0f;
constexpr float kCentreY = 910.0f;
constexpr int kCentreXInt = 1230;
constexpr int kCentreYInt = 910;
// Distance of the spare-life icons from the circles' centre.
constexpr float kIconReach = 185.0f;
// The 72 px private face of the font table.
constexpr std::size_t kNumberFont = 4;

// The font of the spare-life number, or -1 when the table has no such entry.
int stockNumberFont() {
    const auto& handles = Font::getInstance().handles;
    return handles.size() > kNumberFont ? handles[kNumberFont] : -1;
}

}  // namespace

float magicCircleAngle(int frameCount) {
    // Half a degree per frame: one full turn every 720 frames.
    return static_cast<float>(frameCount % 720) * 0.008726646f;
}

StockIconPosition stockIconPosition(int index) {
    // Icon 0 sits left of the centre; each further one 30 degrees on,
    // clockwise on the screen.
    const float a = (static_cast<float>(index) * 0.083333336f + 0.5f) * 3.1415927f * 2.0f;
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    return {c * kIconReach + kCentreX, s * kIconReach + kCentreY};
}

bool Board::update() {
    ++frameCount;
    return false;
}

void Board::drawStock(const Player& player) {
    const Image& image = Image::getInstance();
    const float angle = magicCircleAngle(frameCount);
    // A turns counter-clockwise, B clockwise.
    platform::drawGraphCentred(kCentreX, kCentreY, 1.0, static_cast<double>(angle * -1.0f), image.magicCircleA, true);
    platform::drawGraphCentred(kCentreX, kCentreY, 1.0, static_cast<double>(angle), image.magicCircleB, true);

    for (int i = 0; i < player.stock; ++i) {
        const StockIconPosition p = stockIconPosition(i);
        platform::drawGraphCentred(p.x, p.y, 1.0, 0.0, image.stock, true);
    }

    // Without the private face there is no number; the circles and icons
    // above stand on their own.
    const int font = stockNumberFont();
    const int size = platform::fontSize(font);
    if (size < 0) return;
    char text[256];
    std::snprintf(text, sizeof text, "%d", player.stock);
    const int width = platform::stringWidthWithFont(text, -1, font);
    platform::drawFormatWithFont(kCentreXInt - width / 2, kCentreYInt - size / 2, platform::makeColour(255, 255, 0),
                                 font, "%d", player.stock);
}
