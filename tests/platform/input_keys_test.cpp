// Key codes from SDL scancodes, and injected keyboard and pad state.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/input.h"
#include "platform/kit.h"

using namespace platform;

namespace {

// Each listed scancode must give its fixed code, and the out-of-range values -1, 0,
// SDL_NUM_SCANCODES and 100000 must all give 0, so 0 stands for no key.
TEST(InputKeys, ScancodesMapToTheClassicKeyCodes) {
    struct Case {
        SDL_Scancode scancode;
        int code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, key::Up},         {SDL_SCANCODE_LEFT, key::Left},    {SDL_SCANCODE_RIGHT, key::Right},
        {SDL_SCANCODE_DOWN, key::Down},     {SDL_SCANCODE_Z, key::Z},          {SDL_SCANCODE_X, key::X},
        {SDL_SCANCODE_C, key::C},           {SDL_SCANCODE_RETURN, key::Return}, {SDL_SCANCODE_LSHIFT, key::LeftShift},
        {SDL_SCANCODE_LCTRL, key::LeftControl}, {SDL_SCANCODE_ESCAPE, key::Escape},
        {SDL_SCANCODE_A, 30},               {SDL_SCANCODE_Q, 16},              {SDL_SCANCODE_M, 50},
        {SDL_SCANCODE_1, 2},                {SDL_SCANCODE_0, 11},              {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_F1, 59},              {SDL_SCANCODE_F10, 68},            {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_RSHIFT, 54},          {SDL_SCANCODE_RCTRL, 157},         {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_KP_5, 76},            {SDL_SCANCODE_HOME, 199},          {SDL_SCANCODE_DELETE, 211},
    };
    // SDL's own scancode name labels a failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(keyCodeFromScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    for (int bad : {-1, 0, static_cast<int>(SDL_NUM_SCANCODES), 100000}) EXPECT_EQ(keyCodeFromScancode(bad), 0) << bad;
}

TEST(InputKeys, EveryOrdinaryKeyHasItsOwnCode) {
    std::set<int> codes;
    // Counts every scancode tried; the set grows only for new codes, so a set as large as the
    // count proves no two keys share a code.
    int keys = 0;
    auto add = [&](SDL_Scancode from, SDL_Scancode to) {
        // Both ends of each range are included, which treats SDL's scancodes as contiguous between
        // them.
        for (int s = from; s <= to; ++s, ++keys) {
            const int code = keyCodeFromScancode(s);
            EXPECT_GT(code, 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(s));
            // Codes must stay below 256 so they can index the 256-byte key array that readAllKeys
            // fills.
            EXPECT_LT(code, 256);
            codes.insert(code);
        }
    };
    add(SDL_SCANCODE_A, SDL_SCANCODE_Z);
    add(SDL_SCANCODE_1, SDL_SCANCODE_0);
    add(SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE);
    add(SDL_SCANCODE_F1, SDL_SCANCODE_F12);
    add(SDL_SCANCODE_INSERT, SDL_SCANCODE_UP);
    add(SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_PERIOD);
    add(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RGUI);
    // If A and Q both gave 30, for example, the set would hold one code fewer than keys were
    // tried.
    EXPECT_EQ(static_cast<int>(codes.size()), keys);
}

TEST(InputKeys, InjectedKeysAndPadReplaceTheDevices) {
    // The kit must be running for key and pad reads; it is ended at the last step.
    ASSERT_EQ(kitStart(), 0);
    uint8_t keys[256];
    ASSERT_EQ(readAllKeys(keys), 0);
    for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], 0) << k;  // nothing pressed headless

    uint8_t injected[256] = {};
    injected[key::Z] = 1;
    injected[key::Left] = 1;
    injectKeys(injected);
    injected[key::Z] = 0;  // the injection keeps its own copy
    ASSERT_EQ(readAllKeys(keys), 0);
    EXPECT_NE(keys[key::Z], 0);
    EXPECT_NE(keys[key::Left], 0);
    EXPECT_EQ(keys[key::Right], 0);
    // A null injection drops the injected copy, so reads show the headless keyboard again.
    injectKeys(nullptr);
    ASSERT_EQ(readAllKeys(keys), 0);
    EXPECT_EQ(keys[key::Z], 0);

    EXPECT_EQ(readPad(1), 0);  // no pad connected
    const int bits = padbit::Down | padbit::Left | padbit::button(1) | padbit::button(7);
    EXPECT_EQ(bits, 0x823);
    // The injected bits show on pad 1 only; pad 2 stays at 0.
    injectPad(bits);
    EXPECT_EQ(readPad(1), bits);
    EXPECT_EQ(readPad(2), 0);
    // -1 ends the pad injection, and pad 1 reads as unconnected again.
    injectPad(-1);
    EXPECT_EQ(readPad(1), 0);
    EXPECT_EQ(kitEnd(), 0);
}

}  // namespace
