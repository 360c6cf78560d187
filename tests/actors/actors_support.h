// Shared set-up of the actor tests: the program runs in a temporary working
// folder holding pictures and sounds made here (so every size and colour is
// known), with the kit started on the offscreen driver, the audio device
// closed (sounds run on an injected clock) and the input injected.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace actortest {

// 0xAARRGGBB.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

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

bool kitStarted();

// Sets the keys that are down (all others up) and samples one frame of
// input, as the frame loop does before the scene's update.
void inputFrame(std::initializer_list<int> keys);

// The kit's clock, in milliseconds; sounds advance with it.
int clockNow();
void advanceClock(int ms);

// Milliseconds heard of the sound's most recently started buffer.
double playedMilliseconds(int sound);

// The back buffer, and one pixel of it.
uint32_t pixelAt(int x, int y);
inline int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

}  // namespace actortest
