/*
 * Each frame, update reads all 256 keys at once. For each key it advances the counter of the key's
 * current state through countUp and zeroes the other, so after an update no key has both counters
 * above zero.
 */
#include "app/keyboard.h"

#include <cstdint>

#include "app/counting.h"
#include "platform/input.h"

void Keyboard::update() {
    uint8_t keys[kKeyCount] = {};
    platform::readAllKeys(keys);
    for (int k = 0; k < kKeyCount; ++k) {
        if (keys[k] != 0) {
            if (releaseCount[k] > 0) releaseCount[k] = 0;
            holdCount[k] = countUp(holdCount[k]);
        } else {
            if (holdCount[k] > 0) holdCount[k] = 0;
            releaseCount[k] = countUp(releaseCount[k]);
        }
    }
}

int Keyboard::get(int keyCode) const {
    if (keyCode < 0 || keyCode >= kKeyCount) return 0;
    return holdCount[keyCode];
}
