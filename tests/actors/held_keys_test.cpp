// The ship with keys held over many frames: Shift keeps it at a third of its
// speed on every frame, the upward animation runs through its whole loop,
// and no step takes it out of the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "support/actor_fixtures.h"
#include "app/keyboard.h"
#include "app/pad.h"
#include "game/player.h"
#include "platform/input.h"

namespace key = platform::key;
using actortest::inputFrame;

namespace {

class HeldKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputFrame({});
        inputFrame({});
    }
    void TearDown() override { inputFrame({}); }
};

struct Keys {
    bool left, right, up, down, shift;
    std::vector<int> codes() const {
        std::vector<int> k;
        if (left) k.push_back(key::Left);
        if (right) k.push_back(key::Right);
        if (up) k.push_back(key::Up);
        if (down) k.push_back(key::Down);
        if (shift) k.push_back(key::LeftShift);
        return k;
    }
};

// Holds these keys (all others up) and samples one frame of input.
void holdKeys(const Keys& keys) {
    uint8_t state[256] = {};
    for (int k : keys.codes()) state[k] = 1;
    platform::injectKeys(state);
    platform::injectPad(0);
    Keyboard::getInstance().update();
    Pad::getInstance().update();
}

// The ship's step as the game states it: 9 px a frame on each arrow axis,
// divided by the square root of 2 on a diagonal and by 3 while Shift is held,
// then kept inside x 40..1240 and y 40..920.
void expectedStep(float& x, float& y, const Keys& k) {
    float dx = (k.left ? -9.0f : 0.0f) + (k.right ? 9.0f : 0.0f);
    float dy = (k.down ? 9.0f : 0.0f) + (k.up ? -9.0f : 0.0f);
    if (dx != 0.0f && dy != 0.0f) {
        const float root2 = static_cast<float>(std::sqrt(2.0));
        dx /= root2;
        dy /= root2;
    }
    if (k.shift) {
        dx /= 3.0f;
        dy /= 3.0f;
    }
    x = std::min(std::max(x + dx, 40.0f), 1240.0f);
    y = std::min(std::max(y + dy, 40.0f), 920.0f);
}

}  // namespace

TEST_F(HeldKeysTest, ShiftHeldForManyFramesKeepsAThirdOfTheSpeed) {
    Player ship;
    ship.x = 200.0f;
    ship.y = 500.0f;
    for (int f = 1; f <= 20; ++f) {
        inputFrame({key::Right, key::LeftShift});
        ship.update();
        EXPECT_EQ(ship.x, 200.0f + 3.0f * f) << "frame " << f;
    }
    for (int f = 1; f <= 10; ++f) {
        inputFrame({key::Up, key::LeftShift});
        ship.update();
        EXPECT_EQ(ship.y, 500.0f - 3.0f * f) << "frame " << f;
    }
}

TEST_F(HeldKeysTest, UpHeldRunsThroughTheWholeLoop) {
    Player ship;
    ship.y = 900.0f;
    std::vector<int> shown;
    for (int f = 0; f < 40; ++f) {
        inputFrame({key::Up});
        ship.update();
        shown.push_back(ship.bodyFrame);
    }
    // The start picture for 5 frames, then 13, 14, 12, 13, ... for 5 each.
    std::vector<int> expected;
    for (int f = 0; f < 40; ++f) expected.push_back(f < 5 ? 22 : 12 + (f % 15) / 5);
    EXPECT_EQ(shown, expected);
}

TEST_F(HeldKeysTest, NoStepLeavesTheFieldWithOrWithoutShift) {
    // Random held keys from random places near the edges of the field.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<float> nearEdgeX(30.0f, 80.0f), nearEdgeY(30.0f, 80.0f);
    for (int run = 0; run < 200; ++run) {
        Player ship;
        const bool rightSide = random() & 1, bottomSide = random() & 1;
        float x = rightSide ? 1280.0f - nearEdgeX(random) : nearEdgeX(random);
        float y = bottomSide ? 960.0f - nearEdgeY(random) : nearEdgeY(random);
        x = std::min(std::max(x, 40.0f), 1240.0f);
        y = std::min(std::max(y, 40.0f), 920.0f);
        ship.x = x;
        ship.y = y;
        for (int f = 0; f < 12; ++f) {
            const unsigned bits = random();
            const Keys keys{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
            holdKeys(keys);
            ship.move();
            expectedStep(x, y, keys);
            ASSERT_EQ(ship.x, x) << "run " << run << " frame " << f;
            ASSERT_EQ(ship.y, y) << "run " << run << " frame " << f;
            ASSERT_GE(ship.x, 40.0f);
            ASSERT_LE(ship.x, 1240.0f);
        }
    }
}
