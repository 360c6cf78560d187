/*
 * Drives the Keyboard and Pad singletons through simulated frames: apptest::holdKeys sets which
 * keys and pad bits are down, frame() updates the keyboard and then the pad, and the tests read
 * per-key and per-button counts. They cover counting while held, release counts, several keys and
 * pad bits merged into one pad button where the longest hold wins, out-of-range indices reading 0,
 * and counters that stop at INT_MAX.
 */
#include <gtest/gtest.h>

#include "app/keyboard.h"
#include "app/pad.h"
#include "app_test_support.h"
#include "platform/input.h"

namespace {

using apptest::holdKeys;
namespace key = platform::key;
namespace padbit = platform::padbit;

void frame() {
    Keyboard::getInstance().update();
    Pad::getInstance().update();
}

// Releases everything so that the counters start from 0.
class InputTest : public ::testing::Test {
protected:
    // One frame with nothing held drops counts left by an earlier test to 0; without it counts
    // would go on from the previous test.
    void SetUp() override {
        holdKeys({});
        frame();
    }
    // Only releases the keys, without a frame; the next SetUp's frame clears the counts.
    void TearDown() override { holdKeys({}); }
};

}  // namespace

TEST_F(InputTest, KeyHeldThenReleased) {
    holdKeys({key::X});
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(Keyboard::getInstance().get(key::X), 10);
    EXPECT_EQ(Keyboard::getInstance().releaseCount[key::X], 0);
    holdKeys({});
    frame();
    EXPECT_EQ(Keyboard::getInstance().get(key::X), 0);
    EXPECT_EQ(Keyboard::getInstance().releaseCount[key::X], 1);
    // Indices -1 and 256 lie outside the keys and read 0.
    EXPECT_EQ(Keyboard::getInstance().get(-1), 0);
    EXPECT_EQ(Keyboard::getInstance().get(256), 0);
}

TEST_F(InputTest, ZAndReturnShareOneButton) {
    // Return held, then Z added: no new press.
    holdKeys({key::Return});
    frame();
    frame();
    frame();
    holdKeys({key::Return, key::Z});
    frame();
    // Return's 3 frames plus this one give 4: Z joining starts no fresh press, the button follows
    // its longest-held key.
    EXPECT_EQ(Pad::getInstance().get(PadButton::Z), 4);
    holdKeys({});
    frame();
    EXPECT_EQ(Pad::getInstance().get(PadButton::Z), 0);
    // Both in the same frame: one press.
    holdKeys({key::Return, key::Z});
    frame();
    EXPECT_EQ(Pad::getInstance().get(PadButton::Z), 1);
}

TEST_F(InputTest, PadButtonKeepsCountingWhenItsKeyJoins) {
    holdKeys({}, padbit::button(1));  // pad button 1 acts as Z
    frame();
    frame();
    holdKeys({key::Z}, padbit::button(1));
    frame();
    // The pad button's 2 frames plus this one give 3, although the Z key was just pressed.
    EXPECT_EQ(Pad::getInstance().get(PadButton::Z), 3);
    // Pad button released and Return pressed in the same frame: a fresh press
    // (the Z key is let go too).
    holdKeys({key::Return});
    frame();
    EXPECT_EQ(Pad::getInstance().get(PadButton::Z), 1);
}

TEST_F(InputTest, WithoutPadEachButtonIsItsLongestHeldKey) {
    holdKeys({key::LeftControl});
    frame();
    frame();
    holdKeys({key::LeftControl, key::C, key::Left, key::Down, key::LeftShift, key::Escape});
    frame();
    const Pad& pad = Pad::getInstance();
    // Control reads 3 from LeftControl's hold rather than 1 from the C key just added.
    EXPECT_EQ(pad.get(PadButton::Control), 3);
    EXPECT_EQ(pad.get(PadButton::Left), 1);
    EXPECT_EQ(pad.get(PadButton::Down), 1);
    EXPECT_EQ(pad.get(PadButton::Shift), 1);
    EXPECT_EQ(pad.get(PadButton::Escape), 1);
    EXPECT_EQ(pad.get(PadButton::Up), 0);
    EXPECT_EQ(pad.get(PadButton::Right), 0);
    EXPECT_EQ(pad.get(PadButton::X), 0);
    // Past the nine buttons nothing is mapped: Down (pad bit 0) is held, yet
    // these read 0.
    EXPECT_EQ(pad.get(PadButton::Count), 0);
    EXPECT_EQ(pad.get(15), 0);
}

TEST_F(InputTest, PadBitsFeedTheirButtons) {
    holdKeys({}, padbit::Down | padbit::Left | padbit::button(0) | padbit::button(7) | padbit::button(8) |
                     padbit::button(4));
    frame();
    const Pad& pad = Pad::getInstance();
    // Six pad bits light six buttons for one frame; Z and Up have no bit held and stay 0.
    EXPECT_EQ(pad.get(PadButton::Down), 1);
    EXPECT_EQ(pad.get(PadButton::Left), 1);
    EXPECT_EQ(pad.get(PadButton::X), 1);
    EXPECT_EQ(pad.get(PadButton::Shift), 1);
    EXPECT_EQ(pad.get(PadButton::Escape), 1);
    EXPECT_EQ(pad.get(PadButton::Control), 1);
    EXPECT_EQ(pad.get(PadButton::Z), 0);
    EXPECT_EQ(pad.get(PadButton::Up), 0);
}

TEST_F(InputTest, CountersSaturateInsteadOfOverflowing) {
    Keyboard& keyboard = Keyboard::getInstance();
    Pad& pad = Pad::getInstance();
    holdKeys({key::X}, padbit::button(1));
    frame();
    keyboard.holdCount[key::X] = INT_MAX;
    keyboard.releaseCount[key::Z] = INT_MAX;
    // The pad counter is reached through buttonMap, the slot that PadButton::Z reads.
    pad.holdCount[pad.buttonMap[PadButton::Z]] = INT_MAX;
    // After this frame each counter stays at INT_MAX instead of wrapping negative; the release
    // count of Z, which is not held, is kept as it was.
    frame();
    EXPECT_EQ(keyboard.get(key::X), INT_MAX);
    EXPECT_EQ(keyboard.releaseCount[key::Z], INT_MAX);
    EXPECT_EQ(pad.get(PadButton::Z), INT_MAX);
    EXPECT_EQ(pad.get(PadButton::X), INT_MAX);  // merged from the X key
}
