// Fixtures of the actor tests (the ship, the boss, the bullets and the hits):
// pictures and sounds written into the program's temporary folder, so every
// size and colour is known, with the kit on a stepped clock and no audio
// device (sounds run on the clock).
#pragma once

#include <cstdint>
#include <string>

#include "support/headless_kit.h"
#include "support/pictures.h"

namespace actortest {

using testsupport::advanceClock;
using testsupport::argb;
using testsupport::clockNow;
using testsupport::inputFrame;
using testsupport::kitStarted;

// Small bullet sheet (kind 0): every colour frame is red in its upper half
// and blue in its lower half, except frame 2, solid dark red.
constexpr uint32_t kSheetTop = argb(255, 255, 0, 0);
constexpr uint32_t kSheetBottom = argb(255, 0, 0, 255);
constexpr uint32_t kSolidFrame = argb(255, 200, 0, 0);
constexpr int kSolidColour = 2;
// The HP ring picture: 100 x 100 solid green; the spell ring: transparent.
constexpr int kRingSize = 100;
// The boss picture: 300 x 300, clear but for a solid yellow square of 20 x 20
// in its middle (its hit shape).
constexpr int kBossPictureSize = 300;
constexpr int kBossCoreSize = 20;
constexpr uint32_t kBossCore = argb(255, 255, 255, 0);
// Width and height of the first body picture.
constexpr int kBodyWidth = 30;
constexpr int kBodyHeight = 40;
// The hit mark: 40 x 40, clear but for a red bar above its centre (x 18..21,
// y 0..9).
constexpr int kHitMarkSize = 40;
constexpr uint32_t kHitMarkBar = argb(255, 255, 0, 0);
// Length of the drum and of the hit sound fixtures.
constexpr int kSoundMilliseconds = 1000;

// Writes the pictures and sounds above under `folder`.
void writeFixtures(const std::string& folder);
// The kit as the actor tests run it, in a folder of these fixtures.
testsupport::KitSetup kitSetup();

// Milliseconds heard of the sound's most recently started buffer.
double playedMilliseconds(int sound);

// One pixel of the back buffer.
uint32_t pixelAt(int x, int y);
inline int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

}  // namespace actortest
