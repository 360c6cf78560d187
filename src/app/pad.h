// Game pad 1 as frame counters, one per pad bit, with the keyboard merged in
// so that each logical button answers to the pad and to its keys alike.
#pragma once

#include "app/singleton.h"

// The logical buttons (index into Pad::buttonMap).
namespace PadButton {
constexpr int Left = 0;
constexpr int Up = 1;
constexpr int Right = 2;
constexpr int Down = 3;
constexpr int Z = 4;
constexpr int X = 5;
constexpr int Shift = 6;
constexpr int Escape = 7;
constexpr int Control = 8;
constexpr int Count = 9;
}  // namespace PadButton

class Pad : public Singleton<Pad> {
    friend class Singleton<Pad>;

public:
    static constexpr int kBitCount = 16;

    // Samples pad 1, then merges the keyboard; called each frame after
    // Keyboard::update.
    void update();
    // Raises each button's counter to the hold count of its keys.
    void mergeKeyboard();
    // Frames the button has been down: 1 pressed in this frame, above 0
    // held. 0 for an unknown button.
    int get(int padButton) const;

    int buttonMap[kBitCount] = {};
    int holdCount[kBitCount] = {};

protected:
    Pad();
    ~Pad() override = default;
};
