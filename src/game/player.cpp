/*
 * Runs the player's ship: once a frame update moves and animates it from the pad, unless
 * respawning is 1, then steps the respawn and invincibility timers and advances framesSinceHit and
 * animCount. animState and animCount choose bodyFrame, which draw shows. framesSinceHit is shared:
 * a frame that starts with it at 0 while respawning is 1 begins a respawn. It also times the rise
 * back into view, the blinking and the spin of the hit mark.
 */
#include "game/player.h"

#include <cmath>

#include "app/image.h"
#include "app/new_image.h"
#include "app/new_image_bullet.h"
#include "app/pad.h"
#include "app/sound.h"
#include "platform/graphics.h"
#include "platform/sound.h"

namespace {

constexpr float kStep = 9.0f;
constexpr float kLeftEdge = 40.0f;
constexpr float kRightEdge = 1240.0f;
constexpr float kTopEdge = 40.0f;
constexpr float kBottomEdge = 920.0f;
// Below the visible surface, where a hit ship restarts.
constexpr float kRespawnX = 640.0f;
constexpr float kRespawnY = 1020.0f;

bool held(int button) { return Pad::getInstance().get(button) > 0; }
bool pressed(int button) { return Pad::getInstance().get(button) == 1; }

// One degree per frame, multiplied in single precision.
double hitMarkRadians(int framesSinceHit) {
    const float radians = static_cast<float>(framesSinceHit % 360) * 0.017453292f;
    return static_cast<double>(radians);
}

}  // namespace

// The collision radius is the size radius of the first bullet picture, truncated to an int, or 0
// when there is no such picture or size.
Player::Player() {
    x = kStartX;
    y = kStartY;
    hitElement.reset();
    platform::graphSize(Image::getInstance().body[0], &width, &height);
    respawning = 0;
    stock = 2;
    framesSinceHit = 0;
    animCount = 0;
    invincibleTimer = 0;
    bodyFrame = 0;
    animState = PlayerAnim::Stand;
    const auto& bullets = NewImageBullet::getInstance().bullets;
    if (!bullets.empty()) hitElement = bullets[0];
    const float r = (hitElement && hitElement->size) ? static_cast<float>(static_cast<int>(hitElement->size->radius))
                                                     : 0.0f;
    set(kStartX, kStartY, r);
}

Player::~Player() = default;

bool Player::update() {
    // updateRespawn runs before the counters advance, so it sees this frame's framesSinceHit,
    // starting at 0.
    if (respawning != 1) {
        move();
        animate();
    }
    updateRespawn();
    framesSinceHit = framesSinceHit + 1;
    animCount = animCount + 1;
    return true;
}

void Player::move() {
    float dx = held(PadButton::Left) ? -kStep : 0.0f;
    if (held(PadButton::Right)) dx = dx + kStep;
    float dy = held(PadButton::Down) ? kStep : 0.0f;
    if (held(PadButton::Up)) dy = dy - kStep;
    // Opposite arrows cancel, for example Left plus Right gives dx 0. On a diagonal each axis
    // moves 9/√2, about 6.36 px, so the ship still covers about 9 px.
    if (dx != 0.0f && dy != 0.0f) {
        const float root2 = static_cast<float>(std::sqrt(2.0));
        dx = dx / root2;
        dy = dy / root2;
    }
    // Shift slows the ship to a third: 3 px a frame straight, or about 2.12 px per axis on a
    // diagonal.
    if (held(PadButton::Shift)) {
        dx = dx / 3;
        dy = dy / 3;
    }
    // Each axis is clamped after its own step, so the ship stays within 40..1240 by 40..920.
    x = x + dx;
    if (x < kLeftEdge)
        x = kLeftEdge;
    else if (x > kRightEdge)
        x = kRightEdge;
    y = y + dy;
    if (y < kTopEdge)
        y = kTopEdge;
    else if (y > kBottomEdge)
        y = kBottomEdge;
}

void Player::animate() {
    // A fresh press switches the state even while another arrow is held; at
    // most one change per frame, in this order.
    static const int kArrows[4] = {PadButton::Left, PadButton::Right, PadButton::Down, PadButton::Up};
    for (int i = 0; i < 4; ++i) {
        if (pressed(kArrows[i])) {
            animState = PlayerAnim::Left + i;
            animCount = 0;
            break;
        }
    }
    const Pad& pad = Pad::getInstance();
    // The sum is 0 only when no arrow is held. The +4 relies on each End state being numbered four
    // after its arrow state, so Left becomes LeftEnd.
    const int arrowsHeld =
        pad.get(PadButton::Left) + pad.get(PadButton::Right) + pad.get(PadButton::Down) + pad.get(PadButton::Up);
    if (arrowsHeld == 0 && animState >= PlayerAnim::Left && animState <= PlayerAnim::Up) {
        animState = animState + 4;
        animCount = 0;
    }

    const int c = animCount;
    // Example: counts 0..4 give 0, 5..9 give 1, 10..14 give 2, and 15 starts again at 0.
    const int b = (c % 15) / 5;  // each picture of a loop holds for 5 frames
    const int back = 2 - b;      // the same loop run backwards
    switch (animState) {
        case PlayerAnim::Stand:
            bodyFrame = b;
            break;
        case PlayerAnim::Left:
            // For the first 15 frames the turning pictures 15..17 play, then the loop 3..5 runs.
            // At count 20 the picture is 3 + 1 = 4.
            bodyFrame = c < 15 ? 15 + b : 3 + b;
            break;
        case PlayerAnim::Right:
            bodyFrame = c < 15 ? 18 + b : 6 + b;
            break;
        case PlayerAnim::Down:
            bodyFrame = c < 5 ? 21 : 9 + b;
            break;
        case PlayerAnim::Up:
            bodyFrame = c < 5 ? 22 : 12 + b;
            break;
        case PlayerAnim::LeftEnd:
        case PlayerAnim::RightEnd:
            // The turning pictures play in reverse. LeftEnd at count 0 shows 17, and at count 10
            // it shows 15.
            if (c < 15) {
                bodyFrame = (animState == PlayerAnim::LeftEnd ? 15 : 18) + back;
            } else {
                // The count runs on: the standing loop continues from here.
                animState = PlayerAnim::Stand;
                bodyFrame = back;
            }
            break;
        case PlayerAnim::DownEnd:
        case PlayerAnim::UpEnd:
            if (c < 5) {
                bodyFrame = (animState == PlayerAnim::DownEnd ? 19 : 20) + back;
            } else {
                animState = PlayerAnim::Stand;
                bodyFrame = back;
            }
            break;
        default:
            break;
    }
}

void Player::updateRespawn() {
    // Starting a respawn sets the invincibility timer going, puts the ship below the field at
    // (640, 1020) and plays the death sound.
    if (framesSinceHit == 0 && respawning == 1) {
        invincibleTimer = invincibleTimer + 1;
        x = kRespawnX;
        y = kRespawnY;
        platform::playSound(Sound::getInstance().death, platform::PlayMode::Background, true);
    }
    // The ship rises 3 px at each count from 31 to 121. If no arrow is held, the respawn ends at
    // 121 with y at 1020 − 273 = 747. Moving can end it sooner, and the next move clamps y to 920.
    if (respawning == 1 && framesSinceHit > 30) {
        y = y - 3;
        if (framesSinceHit > 120 || held(PadButton::Left) || held(PadButton::Right) || held(PadButton::Down) ||
            held(PadButton::Up))
            respawning = 0;
    }
    // On the frame a respawn starts, the timer is raised here a second time, so it runs from 2.
    // Once it passes kInvincibleFrames it returns to 0.
    if (invincibleTimer > 0) {
        invincibleTimer = invincibleTimer + 1;
        if (invincibleTimer > kInvincibleFrames) invincibleTimer = 0;
    }
}

void Player::draw() {
    // bodyFrame is open to everyone; a frame outside the table shows no body.
    if (bodyFrame >= 0 && bodyFrame < Image::kBodyFrames) {
        if (invincibleTimer > 0) {
            // Blinking: the body shows on even frames only.
            if (framesSinceHit % 2 == 0)
                platform::drawGraphCentred(x, y, 1.0, 0.0, Image::getInstance().body[bodyFrame], true, false);
        } else {
            // A missing picture is drawn with handle -1.
            const auto& body = NewImage::getInstance().body[bodyFrame];
            platform::drawGraphCentred(x, y, 1.0, 0.0, body ? body->handle : -1, true, false);
        }
    }

    // The focused ship shows its hit mark solid; otherwise half transparent.
    const bool focused = held(PadButton::Shift);
    // The alpha blend is turned off again after the mark, so nothing drawn later is left half
    // transparent.
    if (!focused) platform::setBlendMode(platform::BlendAlpha, 127);
    platform::drawGraphCentred(x, y, 1.0, hitMarkRadians(framesSinceHit), Image::getInstance().hitMark, true, false);
    if (!focused) platform::setBlendMode(platform::BlendNone, 0);
}
