/*
 * Drives the boss through its phases. nextPhase picks the phase's pattern, returns to the entry
 * state and sets up a decelerating glide to the post. update advances that glide, starts the next
 * phase once a fight's HP is spent, and opens the fight with full HP when the entry ends. draw
 * shows the HP ring and percentage arcs, then the boss.
 */
#include "game/boss.h"

#include "app/new_image.h"
#include "game/circle_gauge.h"
#include "platform/graphics.h"
#include "platform/system.h"

namespace {

// Each glide lasts this many updates and decelerates evenly towards the post.
constexpr int kGlideUpdates = 60;
constexpr int kPostUpdates = kGlideUpdates * kGlideUpdates;  // 3600
constexpr int kHitRingAlpha = 32;

int handleOf(const std::shared_ptr<ImageElementEx>& element) { return element ? element->handle : -1; }

}  // namespace

int patternForPhase(int phase, int random, int current) {
    switch (phase) {
        case 0:
            return 0;
        case 1:
        case 2:
        case 3:
            return random;
        case 4:
            return 1 + random;
        case 5:
            return 2 + random;
        case 6:
            return 3 + random;
        case 7:
        case 8:
            return 4 + random;
        case 9:
            return 6;
        default:
            // Past the last phase the game is over; the pattern stays.
            return current;
    }
}

Boss::Boss(float x_, float y_) {
    x = x_;
    y = y_;
    element.reset();
    const std::shared_ptr<ImageElementEx> picture = NewImage::getInstance().boss;
    platform::graphSize(handleOf(picture), &width, &height);
    element = picture;
    // The radius is cut to a whole number; a boss without a picture or size has radius 0.
    const float r = (element && element->size) ? static_cast<float>(static_cast<int>(element->size->radius)) : 0.0f;
    set(x, y, r);
    // Phase 0 starts with pattern 0 and HP 0, gliding from the start position.
    nextPhase(false);
}

Boss::~Boss() = default;

void Boss::nextPhase(bool advance) {
    int newPhase;
    if (!advance) {
        maxHp = 0;
        hp = 0;
        newPhase = 0;
    } else {
        newPhase = phase + 1;
    }
    state = BossState::Intro;
    frame = 0;
    phase = newPhase;
    // Only the phases that choose among patterns draw from the random source.
    if (phase >= 1 && phase <= 8)
        pattern = patternForPhase(phase, platform::randomInt(2), pattern);
    else
        pattern = patternForPhase(phase, 0, pattern);

    glideStartX = x;
    glideStartY = y;
    stateTimer = 0;
    gliding = 1;
    glideT = 0;
    glideDuration = kGlideUpdates;
    // The distance is doubled. With speed 2d/60 and deceleration 2d/3600, the offset at t = 60 is
    // 2d − d = d, with zero speed. From y = −100, dY = −600, so glideVy = −10 and glideAy = −1/6.
    const float dX = (x - kPostX) + (x - kPostX);
    const float dY = (y - kPostY) + (y - kPostY);
    glideAx = dX / kPostUpdates;
    glideVx = dX / kGlideUpdates;
    glideAy = dY / kPostUpdates;
    glideVy = dY / kGlideUpdates;
}

bool Boss::update() {
    if (gliding == 1) {
        // The last step taken is t = 59, so the glide stops 1/3600 of the way
        // short of the post.
        const int t = glideT;
        glideT = t + 1;
        const float ft = static_cast<float>(t);
        x = glideStartX - (glideVx * ft - (glideAx * 0.5f) * ft * ft);
        y = glideStartY - (glideVy * ft - (glideAy * 0.5f) * ft * ft);
        if (t + 1 >= glideDuration) gliding = 0;
    }
    // nextPhase sets the state to entry, so the block below counts this same update as the entry's
    // first.
    if (state == BossState::Fighting && hp <= 0) nextPhase(true);
    if (state == BossState::Intro) {
        stateTimer = stateTimer + 1;
        // The timer starts at 0, so the fight begins on the update that lifts it to 141.
        if (stateTimer > kIntroUpdates - 1) {
            state = BossState::Fighting;
            maxHp = kFightHp;
            hp = kFightHp;
            stateTimer = 0;
        }
    }
    frame = frame + 1;
    return true;
}

void Boss::draw() {
    const NewImage& images = NewImage::getInstance();
    if (hp > 0) {
        const int ring = handleOf(images.hpRing);
        platform::setBlendMode(platform::BlendAlpha, kHitRingAlpha);
        platform::drawGraphCentred(x, y, 1.0, 0.0, ring, true, false);
        platform::setBlendMode(platform::BlendNone, 0);
        // A maximum below 100 has no whole percent to divide by: no arc then.
        const int hpPerPercent = maxHp / 100;
        if (hpPerPercent != 0) {
            // With maxHp 1800, hpPerPercent is 18, and 900 HP draws 50.
            const int percent = hp / hpPerPercent;
            const int cx = static_cast<int>(x);
            const int cy = static_cast<int>(y);
            circleGauge(cx, cy, percent, ring, 0);
            circleGauge(cx, cy, percent, handleOf(images.hpRingBackSpell), 0);
        }
    }
    platform::drawGraphCentred(x, y, 1.0, 0.0, handleOf(images.boss), true, false);
}
