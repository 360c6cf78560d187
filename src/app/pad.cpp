#include "app/pad.h"

#include <algorithm>

#include "app/counting.h"
#include "app/keyboard.h"
#include "platform/input.h"

namespace {

// The keys that act as each logical button, in merge order.
struct KeyMerge {
    int button;
    int keys[2];
    int keyCount;
};

constexpr KeyMerge kKeyMerges[] = {
    {PadButton::Left, {platform::key::Left, 0}, 1},
    {PadButton::Up, {platform::key::Up, 0}, 1},
    {PadButton::Right, {platform::key::Right, 0}, 1},
    {PadButton::Down, {platform::key::Down, 0}, 1},
    {PadButton::Z, {platform::key::Z, platform::key::Return}, 2},
    {PadButton::X, {platform::key::X, 0}, 1},
    {PadButton::Shift, {platform::key::LeftShift, 0}, 1},
    {PadButton::Escape, {platform::key::Escape, 0}, 1},
    {PadButton::Control, {platform::key::LeftControl, platform::key::C}, 2},
};

}  // namespace

Pad::Pad() {
    // Pad bits: 0 down, 1 left, 2 right, 3 up, 4 + k pad button k.
    buttonMap[PadButton::Left] = 1;
    buttonMap[PadButton::Up] = 3;
    buttonMap[PadButton::Right] = 2;
    buttonMap[PadButton::Down] = 0;
    buttonMap[PadButton::Z] = 5;
    buttonMap[PadButton::X] = 4;
    buttonMap[PadButton::Shift] = 11;
    buttonMap[PadButton::Escape] = 12;
    buttonMap[PadButton::Control] = 8;
}

void Pad::update() {
    const int bits = platform::readPad(1);
    for (int b = 0; b < kBitCount; ++b) {
        if (bits & (1 << b)) {
            holdCount[b] = countUp(holdCount[b]);
        } else {
            holdCount[b] = 0;
        }
    }
    mergeKeyboard();
}

void Pad::mergeKeyboard() {
    const Keyboard& keyboard = Keyboard::getInstance();
    for (const KeyMerge& merge : kKeyMerges) {
        int& count = holdCount[buttonMap[merge.button]];
        for (int i = 0; i < merge.keyCount; ++i) count = std::max(count, keyboard.get(merge.keys[i]));
    }
}

int Pad::get(int padButton) const {
    // Only the nine logical buttons are mapped: the unused map entries are 0,
    // which would read pad bit 0 (down) as if it were that button.
    if (padButton < 0 || padButton >= PadButton::Count) return 0;
    return holdCount[buttonMap[padButton]];
}
