// The keyboard as frame counters: for each key code, how many frames in a row
// it has been down (and up). Sampled once per frame by the Looper.
#pragma once

#include "app/singleton.h"

class Keyboard : public Singleton<Keyboard> {
    friend class Singleton<Keyboard>;

public:
    static constexpr int kKeyCount = 256;

    // Samples every key once; called at the start of each frame.
    void update();
    // Frames the key has been down: 1 pressed in this frame, 0 up. 0 for a
    // code outside the keyboard.
    int get(int keyCode) const;

    int holdCount[kKeyCount] = {};
    int releaseCount[kKeyCount] = {};

protected:
    Keyboard() = default;
    ~Keyboard() override = default;
};
