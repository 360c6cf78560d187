// Keyboard and game pad state, read once per frame by the game.
#pragma once

#include <cstdint>

namespace platform {

// Key codes: a fixed numbering of 256 keys (the classic PC scan-code set; the
// arrows and other extended keys carry 0x80).
namespace key {
constexpr int Escape = 1;
constexpr int Return = 28;
constexpr int LeftControl = 29;
constexpr int LeftShift = 42;
constexpr int Z = 44;
constexpr int X = 45;
constexpr int C = 46;
constexpr int Up = 200;
constexpr int Left = 203;
constexpr int Right = 205;
constexpr int Down = 208;
}  // namespace key

// Pad bits: 0 down, 1 left, 2 right, 3 up (from the stick and the hat; a
// diagonal sets two), 4 + k for pad button k.
namespace padbit {
constexpr int Down = 1 << 0;
constexpr int Left = 1 << 1;
constexpr int Right = 1 << 2;
constexpr int Up = 1 << 3;
constexpr int button(int k) { return 1 << (4 + k); }
}  // namespace padbit

// Fills keys[k] with non-zero while key code k is down. 0 on success.
int readAllKeys(uint8_t keys[256]);
// The bits of pad `pad` (1 = the first pad); 0 without a pad.
int readPad(int pad);

// The key code of an SDL scancode, 0 when the key has none.
int keyCodeFromScancode(int sdlScancode);

// ---- Injection for tests and scripted runs ----
// From now on readAllKeys returns these keys (nullptr returns to the real
// keyboard).
void injectKeys(const uint8_t* keys256);
// From now on readPad returns these bits (-1 returns to the real pad).
void injectPad(int bits);

}  // namespace platform
