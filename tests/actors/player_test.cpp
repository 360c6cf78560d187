#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/actor_fixtures.h"
#include "app/image.h"
#include "app/keyboard.h"
#include "app/pad.h"
#include "game/player.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/kit.h"

namespace key = platform::key;
using actortest::inputFrame;

namespace {

// Releases every key so the counters start from 0, and again at the end.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputFrame({});
        inputFrame({});
    }
    void TearDown() override { inputFrame({}); }

    // One frame of the game for the ship: input sampled, then its update.
    void frame(Player& player, std::initializer_list<int> keys) {
        inputFrame(keys);
        player.update();
    }
};

}  // namespace

TEST_F(PlayerTest, StartsAtItsPostWithTheSmallSheetAsHitShape) {
    Player player;
    EXPECT_EQ(player.x, 640.0f);
    EXPECT_EQ(player.y, 768.0f);
    EXPECT_EQ(player.stock, 2);
    EXPECT_EQ(player.width, actortest::kBodyWidth);
    EXPECT_EQ(player.height, actortest::kBodyHeight);
    ASSERT_TRUE(player.hitElement);
    EXPECT_EQ(player.getImageBulletElement(), player.hitElement);
    EXPECT_EQ(player.radius, 11.0f);  // 11.313708 truncated
    EXPECT_EQ(player.getAngle(), 0.0f);
}

TEST_F(PlayerTest, MovesPerFrameByTheArrowsHeld) {
    const float diagonal = 9.0f / static_cast<float>(std::sqrt(2.0));
    const float focusedDiagonal = diagonal / 3;
    struct Case {
        std::vector<int> keys;
        float dx;
        float dy;
    };
    const Case cases[] = {
        {{key::Right}, 9.0f, 0.0f},
        {{key::Up}, 0.0f, -9.0f},
        {{key::Right, key::Down}, diagonal, diagonal},
        {{key::Right, key::Down, key::LeftShift}, focusedDiagonal, focusedDiagonal},
        {{key::Left, key::LeftShift}, -3.0f, 0.0f},
        {{key::Left, key::Right}, 0.0f, 0.0f},
        {{key::Left, key::Right, key::Down}, 0.0f, 9.0f},  // cancelled arrows: full speed down
        {{key::Left, key::Right, key::Up, key::Down}, 0.0f, 0.0f},
    };
    EXPECT_FLOAT_EQ(diagonal, 6.3639612f);
    EXPECT_FLOAT_EQ(focusedDiagonal, 2.1213205f);
    for (const Case& c : cases) {
        Player player;
        player.y = 500.0f;
        uint8_t state[256] = {};
        for (int k : c.keys) state[k] = 1;
        platform::injectKeys(state);
        Keyboard::getInstance().update();
        Pad::getInstance().update();
        player.move();
        EXPECT_EQ(player.x, 640.0f + c.dx) << c.keys.size();
        EXPECT_EQ(player.y, 500.0f + c.dy) << c.keys.size();
        inputFrame({});
    }
}

TEST_F(PlayerTest, StaysInsideTheField) {
    Player player;
    player.x = 41.0f;
    for (int i = 0; i < 3; ++i) frame(player, {key::Left});
    EXPECT_EQ(player.x, 40.0f);
    for (int i = 0; i < 200; ++i) frame(player, {key::Right, key::Down});
    EXPECT_EQ(player.x, 1240.0f);
    EXPECT_EQ(player.y, 920.0f);
    for (int i = 0; i < 200; ++i) frame(player, {key::Up});
    EXPECT_EQ(player.y, 40.0f);
}

namespace {

// The body frames shown over `frames` frames with these keys held.
std::vector<int> bodyFrames(Player& player, std::initializer_list<int> keys, int frames) {
    std::vector<int> shown;
    for (int i = 0; i < frames; ++i) {
        inputFrame(keys);
        player.update();
        shown.push_back(player.bodyFrame);
    }
    return shown;
}

std::vector<int> repeat(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> out;
    for (auto [frame, count] : runs)
        for (int i = 0; i < count; ++i) out.push_back(frame);
    return out;
}

}  // namespace

TEST_F(PlayerTest, TurningLeftAndBack) {
    Player player;
    // Left and Up pressed together: Left wins (checked first).
    EXPECT_EQ(bodyFrames(player, {key::Left, key::Up}, 30),
              repeat({{15, 5}, {16, 5}, {17, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(player.animState, PlayerAnim::Left);
    // Released: the turn backwards, frame 2 once, then the standing loop
    // from the count reached.
    EXPECT_EQ(bodyFrames(player, {}, 35),
              repeat({{17, 5}, {16, 5}, {15, 5}, {2, 1}, {0, 4}, {1, 5}, {2, 5}, {0, 5}}));
    EXPECT_EQ(player.animState, PlayerAnim::Stand);
}

TEST_F(PlayerTest, MovingDownAndBack) {
    Player player;
    EXPECT_EQ(bodyFrames(player, {key::Down}, 20), repeat({{21, 5}, {10, 5}, {11, 5}, {9, 5}}));
    EXPECT_EQ(bodyFrames(player, {}, 7), repeat({{21, 5}, {1, 2}}));
    EXPECT_EQ(player.animState, PlayerAnim::Stand);

    Player up;
    EXPECT_EQ(bodyFrames(up, {key::Up}, 6), repeat({{22, 5}, {13, 1}}));
    EXPECT_EQ(bodyFrames(up, {}, 6), repeat({{22, 5}, {1, 1}}));
}

TEST_F(PlayerTest, ANewPressSwitchesButOnlyAllReleasedEnds) {
    Player player;
    bodyFrames(player, {key::Left}, 3);
    bodyFrames(player, {key::Left, key::Down}, 3);
    EXPECT_EQ(player.animState, PlayerAnim::Down);
    bodyFrames(player, {key::Left}, 3);  // Down released, Left still held
    EXPECT_EQ(player.animState, PlayerAnim::Down);
    bodyFrames(player, {}, 1);
    EXPECT_EQ(player.animState, PlayerAnim::DownEnd);
}

TEST_F(PlayerTest, RespawnJumpsBelowTheFieldAndAnArrowEndsItAfterFrame30) {
    Player player;
    player.x = 300.0f;
    frame(player, {});
    // The hit, as the handler makes it.
    player.stock = player.stock - 1;
    player.respawning = 1;
    player.framesSinceHit = 0;

    frame(player, {});
    EXPECT_EQ(player.invincibleTimer, 2);
    EXPECT_EQ(player.x, 640.0f);
    EXPECT_EQ(player.y, 1020.0f);

    // Arrows held during the respawn do not move the ship; after frame 30
    // one ends the respawn at once, where the ship has risen to.
    while (player.framesSinceHit <= 30) {
        frame(player, {key::Left});
        EXPECT_EQ(player.x, 640.0f);
    }
    EXPECT_EQ(player.y, 1020.0f);
    EXPECT_EQ(player.respawning, 1);
    frame(player, {key::Left});
    EXPECT_EQ(player.y, 1017.0f);
    EXPECT_EQ(player.respawning, 0);
    frame(player, {key::Left});
    EXPECT_EQ(player.x, 631.0f);
}

TEST_F(PlayerTest, RisesBackWithoutArrowsAndStaysInvincibleFor179Tests) {
    Player player;
    player.respawning = 1;
    player.framesSinceHit = 0;
    int invincibleTests = 0;
    int riseUpdates = 0;
    std::vector<int> sinceHitAtRise;
    for (int i = 0; i < 300; ++i) {
        const int sinceHit = player.framesSinceHit;
        const float before = player.y;
        frame(player, {});
        if (player.invincibleTimer > 0) ++invincibleTests;
        if (player.y < before && i > 0) {
            ++riseUpdates;
            sinceHitAtRise.push_back(sinceHit);
        }
        if (sinceHit == 120) {
            EXPECT_EQ(player.respawning, 1);
        } else if (sinceHit == 121) {
            EXPECT_EQ(player.respawning, 0);
        }
    }
    EXPECT_EQ(invincibleTests, 179);
    EXPECT_EQ(riseUpdates, 91);
    EXPECT_EQ(sinceHitAtRise.front(), 31);
    EXPECT_EQ(sinceHitAtRise.back(), 121);
    EXPECT_EQ(player.y, 747.0f);
    EXPECT_EQ(player.invincibleTimer, 0);
}

namespace {

constexpr int kX = 400;
constexpr int kY = 400;

// Draws a ship at (400, 400) on a cleared screen with these keys held.
void drawShip(Player& player, std::initializer_list<int> keys) {
    inputFrame(keys);
    platform::clearScreen();
    platform::setBlendMode(platform::BlendNone, 0);
    player.x = kX;
    player.y = kY;
    player.draw();
}

// A point of the body clear of the hit mark.
uint32_t bodyPixel() { return actortest::pixelAt(kX - 10, kY + 15); }
int red(int x, int y) { return actortest::channel(actortest::pixelAt(x, y), 16); }

}  // namespace

TEST_F(PlayerTest, BlinksOnOddFramesWhileInvincible) {
    const uint32_t body = actortest::argb(255, 0, 255, 255);
    Player player;
    drawShip(player, {});
    EXPECT_EQ(bodyPixel(), body);
    player.invincibleTimer = 10;
    player.framesSinceHit = 41;
    drawShip(player, {});
    EXPECT_EQ(bodyPixel(), actortest::argb(255, 0, 0, 0));
    player.framesSinceHit = 42;
    drawShip(player, {});
    EXPECT_EQ(bodyPixel(), body);
    for (int frame : {-1, Image::kBodyFrames}) {  // no picture outside the table
        player.bodyFrame = frame;
        drawShip(player, {});
        EXPECT_EQ(bodyPixel(), actortest::argb(255, 0, 0, 0));
    }
}

TEST_F(PlayerTest, HitMarkTurnsADegreePerFrameAndIsSolidOnlyWhenFocused) {
    Player player;
    player.bodyFrame = 5;  // a body picture that is missing: only the mark shows
    player.framesSinceHit = 0;
    drawShip(player, {});
    EXPECT_NEAR(red(kX, kY - 15), 127, 2);  // the bar above the centre, half transparent
    drawShip(player, {key::LeftShift});
    EXPECT_EQ(red(kX, kY - 15), 255);
    EXPECT_EQ(red(kX + 15, kY), 0);

    player.framesSinceHit = 90 + 360;  // a quarter turn clockwise: the bar points right
    drawShip(player, {key::LeftShift});
    EXPECT_EQ(red(kX + 15, kY), 255);
    EXPECT_EQ(red(kX, kY - 15), 0);
}
