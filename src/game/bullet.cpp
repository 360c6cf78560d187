#include "game/bullet.h"

#include <bit>
#include <cmath>

#include "app/new_image_bullet.h"
#include "app/sound.h"
#include "collision/block_pool.h"
#include "collision/cell_list.h"
#include "platform/graphics.h"
#include "platform/sound.h"

namespace {

// A turn count as radians, multiplied in single precision in this order
// (first by pi, then doubled) and widened for the maths functions.
double turnsToRadians(float turns) {
    const float radians = turns * 3.1415927f * 2;
    return static_cast<double>(radians);
}

// The spinning picture's angle at `age`: 0, 0.3, 0.6, 0.9, 0.2, ... turns.
float spinAngle(int age) { return static_cast<float>((age % 10) * 0.1); }

std::shared_ptr<ImageBulletElementEx> sheetOfKind(int kind) {
    const auto& bullets = NewImageBullet::getInstance().bullets;
    if (kind < 0 || static_cast<std::size_t>(kind) >= bullets.size()) return nullptr;
    return bullets[static_cast<std::size_t>(kind)];
}

}  // namespace

Bullet::Bullet(float x_, float y_, float angle_, float speed_, int kind_, int colour_, int tag_, int sound_)
    : x(x_), y(y_), angle(angle_), drawAngle(angle_), speed(speed_), kind(kind_), colour(colour_), tag(tag_),
      sound(sound_) {
    // A kind outside the sheets has no picture and no hit shape: it is
    // never drawn, never hits and is culled by its position like any other.
    const std::shared_ptr<ImageBulletElementEx> sheet = sheetOfKind(kind);
    if (sheet && sheet->size) {
        width = sheet->size->w;
        height = sheet->size->h;
    }
    age = 0;
    additive = 0;
    spin = 0;
    // Turned by a quarter, the sheet's upward direction runs along the motion.
    drawAngle = static_cast<float>(static_cast<double>(angle) + 0.25);
    element = sheet;
    const float radius = (sheet && sheet->size) ? static_cast<float>(static_cast<int>(sheet->size->radius)) : 0.0f;
    set(x, y, radius);

    // One drum per volley: the first bullet starts it, the rest find it
    // playing.
    const int handle = Sound::getInstance().getEffect(sound);
    if (platform::isSoundPlaying(handle) == 0) platform::playSound(handle, platform::PlayMode::Background, true);
}

Bullet::~Bullet() = default;

std::shared_ptr<Bullet> makeBullet(float x, float y, float angle, float speed, int kind, int colour, int tag, int sound) {
    return std::allocate_shared<Bullet>(BlockPoolAllocator<Bullet>{}, x, y, angle, speed, kind, colour, tag, sound);
}

bool Bullet::update() { return step(true, nullptr); }

bool Bullet::updateInGrid(CellList& grid) { return step(spin == 1, &grid); }

bool Bullet::step(bool spinning, CellList* grid) {
    const uint32_t angleBits = std::bit_cast<uint32_t>(angle);
    if (!stepKnown_ || angleBits != stepAngleBits_) {
        const double a = turnsToRadians(angle);
        stepCos_ = static_cast<float>(std::cos(a));
        stepSin_ = static_cast<float>(std::sin(a));
        stepAngleBits_ = angleBits;
        stepKnown_ = true;
    }
    x = x + stepCos_ * speed;
    y = y + stepSin_ * speed;
    if (spinning && age % 3 == 0) drawAngle = spinAngle(age);
    age = age + 1;
    if (grid) updateCellAt(*grid, x, y);  // getX() and getY() are x and y
    return alive();
}

bool Bullet::alive() const {
    if (age < 60) return true;
    // Bounds count as inside; the halves truncate toward zero.
    const float left = static_cast<float>(-(width / 2));
    const float right = static_cast<float>(1280 + width / 2);
    const float top = static_cast<float>(-(height / 2));
    const float bottom = static_cast<float>(960 + height / 2);
    return left <= x && x <= right && top <= y && y <= bottom;
}

void Bullet::draw() {
    // A colour outside the sheet's frames has no picture to draw.
    if (!element || colour < 0 || colour >= kColourCount) return;
    if (additive == 1) platform::setBlendMode(platform::BlendAdd, 255);
    platform::drawGraphCentred(x, y, 1.0, turnsToRadians(drawAngle), element->handles[colour], true, false);
    if (additive == 1) platform::setBlendMode(platform::BlendNone, 0);
}
