// Keyboard state in the game's key codes, and game pad 1 as direction and
// button bits.
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/detail/core.h"
#include "platform/kit.h"

namespace platform {
namespace {

// One entry of kKeyTable. Several scancodes may share a game code: both backslash keys give 0x2B,
// and print screen and SysRq both give 0xB7.
struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t code;
};

// SDL's scancodes (USB usage numbers) to the classic PC scan codes the game
// uses; keys of the extended set carry 0x80.
constexpr ScancodeKey kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    // Japanese keyboard keys.
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // kana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro / backslash-underscore
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90}, {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_CALCULATOR, 0xA1}, {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2}, {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SYSREQ, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE}, {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6}, {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8}, {SDL_SCANCODE_AC_FORWARD, 0xE9}, {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC}, {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Builds the lookup indexed by SDL scancode on the first call and keeps it in a function-local
// static. Scancodes absent from kKeyTable hold 0, which every reader treats as no key. Every code
// in kKeyTable is below 256, so it can index readAllKeys' 256-byte array.
const std::array<uint8_t, SDL_NUM_SCANCODES>& scancodeToKey() {
    static const auto table = [] {
        std::array<uint8_t, SDL_NUM_SCANCODES> t{};
        for (const ScancodeKey& k : kKeyTable) t[k.scancode] = k.code;
        return t;
    }();
    return table;
}

// Pad buttons in the game's numbering. The game reads button 1 as Z (fire,
// confirm), 0 as X, 7 as Shift (slow, focused fire), 4 as Control and 8 as
// Escape, so the controller's south face button fires, its east one is X, the
// left shoulder and the left trigger move slowly, Back is Control and Start
// is Escape.
struct ControllerButton {
    SDL_GameControllerButton button;
    int padButton;
};
// Game button 6 is not listed here, so only the right trigger sets it. Button 7 comes from both
// the left shoulder and the left trigger.
constexpr ControllerButton kControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, 1},           {SDL_CONTROLLER_BUTTON_B, 0},
    {SDL_CONTROLLER_BUTTON_X, 2},           {SDL_CONTROLLER_BUTTON_Y, 3},
    {SDL_CONTROLLER_BUTTON_BACK, 4},        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 5},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 7}, {SDL_CONTROLLER_BUTTON_START, 8},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 9},   {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 10},
    {SDL_CONTROLLER_BUTTON_GUIDE, 11},
};
// Triggers are axes, not buttons, so readController turns each one into a button bit past
// kTriggerThreshold. Because the left trigger uses the same bit as the left shoulder, pressing
// either one reads the same.
constexpr int kLeftTriggerButton = 7;
constexpr int kRightTriggerButton = 6;

// A stick counts as pushed beyond a third of its range.
constexpr int kStickDeadZone = 32767 / 3;
// SDL reports triggers from 0 to 32767, so a trigger counts as pressed once it is pulled past half
// way.
constexpr int kTriggerThreshold = 32767 / 2;
// Bits 4 to 31 hold buttons 0 to 27.
constexpr int kMaxPadButtons = 28;

// One shared state for all input calls. When keysInjected or padInjected is set, the matching read
// returns the injected values instead of the real devices. At most one of controller and joystick
// is open at a time, and deviceId is that device's instance id, -1 when none is open.
struct InputState {
    bool keysInjected = false;
    std::array<uint8_t, 256> injectedKeys{};
    bool padInjected = false;
    int injectedPad = 0;
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;  // used when the device has no controller mapping
    SDL_JoystickID deviceId = -1;
    bool started = false;
};

InputState& input() {
    static InputState state;
    return state;
}

// Only one handle is closed: a controller owns the joystick it was opened on, and the joystick
// handle is used only when no controller is open. Resetting deviceId to -1 stops later removal
// events from matching this device.
void closePad() {
    InputState& s = input();
    if (s.controller) SDL_GameControllerClose(s.controller);
    else if (s.joystick) SDL_JoystickClose(s.joystick);
    s.controller = nullptr;
    s.joystick = nullptr;
    s.deviceId = -1;
}

// Returns at once while a device is open, so plugging in a second device never replaces pad 1. It
// takes the first device index that opens. An index with a controller mapping is tried only as a
// controller; if that open fails, the loop moves to the next index instead of opening it as a
// plain joystick.
void openFirstPad() {
    InputState& s = input();
    if (s.controller || s.joystick) return;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i)) {
            if ((s.controller = SDL_GameControllerOpen(i))) {
                s.deviceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.controller));
                return;
            }
        } else if ((s.joystick = SDL_JoystickOpen(i))) {
            s.deviceId = SDL_JoystickInstanceID(s.joystick);
            return;
        }
    }
}

// SDL's y axis grows downwards, so positive y is Down. For example, with kStickDeadZone at 10922,
// x = -20000 and y = 5000 give only Left. A diagonal push past the dead zone on both axes sets two
// bits.
int directionBits(int x, int y) {
    int bits = 0;
    if (y > kStickDeadZone) bits |= padbit::Down;
    if (x < -kStickDeadZone) bits |= padbit::Left;
    if (x > kStickDeadZone) bits |= padbit::Right;
    if (y < -kStickDeadZone) bits |= padbit::Up;
    return bits;
}

// SDL's diagonal hat values combine two direction flags, so a diagonal sets two bits.
int hatBits(Uint8 hat) {
    int bits = 0;
    if (hat & SDL_HAT_DOWN) bits |= padbit::Down;
    if (hat & SDL_HAT_LEFT) bits |= padbit::Left;
    if (hat & SDL_HAT_RIGHT) bits |= padbit::Right;
    if (hat & SDL_HAT_UP) bits |= padbit::Up;
    return bits;
}

// The stick and the d-pad are ORed together, so either one steers, and pushing both the same way
// gives the same single bit.
int readController(SDL_GameController* c) {
    int bits = directionBits(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                             SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) bits |= padbit::Down;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) bits |= padbit::Left;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) bits |= padbit::Right;
    if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) bits |= padbit::Up;
    for (const ControllerButton& b : kControllerButtons) {
        if (SDL_GameControllerGetButton(c, b.button)) bits |= padbit::button(b.padButton);
    }
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerThreshold)
        bits |= padbit::button(kLeftTriggerButton);
    if (SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerThreshold)
        bits |= padbit::button(kRightTriggerButton);
    return bits;
}

// A device without a controller mapping is read by raw position: axes 0 and 1 as the stick, hat 0
// as the d-pad, and raw button k as game button k. Only buttons 0 to 27 are read, because only
// they have a bit.
int readJoystick(SDL_Joystick* j) {
    int bits = 0;
    if (SDL_JoystickNumAxes(j) >= 2) bits |= directionBits(SDL_JoystickGetAxis(j, 0), SDL_JoystickGetAxis(j, 1));
    if (SDL_JoystickNumHats(j) >= 1) bits |= hatBits(SDL_JoystickGetHat(j, 0));
    const int buttons = std::min(SDL_JoystickNumButtons(j), kMaxPadButtons);
    for (int k = 0; k < buttons; ++k) {
        if (SDL_JoystickGetButton(j, k)) bits |= padbit::button(k);
    }
    return bits;
}

}  // namespace

// Fills 256 bytes with 1 for each held key and 0 otherwise. Injected keys are copied as they are.
// Before startInput, or when SDL gives no state, every key reads 0, and the call still returns 0.
// It returns -1 only for a null array.
int readAllKeys(uint8_t keys[256]) {
    if (!keys) return -1;
    const InputState& s = input();
    if (s.keysInjected) {
        std::memcpy(keys, s.injectedKeys.data(), 256);
        return 0;
    }
    std::memset(keys, 0, 256);
    if (!s.started) return 0;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (!state) return 0;
    const auto& table = scancodeToKey();
    // SDL's count may be smaller than SDL_NUM_SCANCODES, and the table has only SDL_NUM_SCANCODES
    // entries, so the loop is bounded by both.
    for (int sc = 0; sc < count && sc < SDL_NUM_SCANCODES; ++sc) {
        if (state[sc] && table[static_cast<std::size_t>(sc)]) keys[table[static_cast<std::size_t>(sc)]] = 1;
    }
    return 0;
}

// Any pad number other than 1 reads 0. An injected value is returned even before startInput.
// Otherwise SDL_GameControllerUpdate refreshes the open device's state before it is read.
int readPad(int pad) {
    const InputState& s = input();
    if (pad != 1) return 0;
    if (s.padInjected) return s.injectedPad;
    if (!s.started) return 0;
    SDL_GameControllerUpdate();
    if (s.controller) return readController(s.controller);
    if (s.joystick) return readJoystick(s.joystick);
    return 0;
}

// Out-of-range and unmapped scancodes both give 0.
int keyCodeFromScancode(int sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return scancodeToKey()[static_cast<std::size_t>(sdlScancode)];
}

// Null ends injection and returns to the real keyboard. The last injected bytes stay stored but
// are no longer read.
void injectKeys(const uint8_t* keys256) {
    InputState& s = input();
    s.keysInjected = keys256 != nullptr;
    if (keys256) std::memcpy(s.injectedKeys.data(), keys256, 256);
}

// Only -1 ends injection. Any other value, including 0, is returned as it is by readPad.
void injectPad(int bits) {
    InputState& s = input();
    s.padInjected = bits != -1;
    s.injectedPad = bits == -1 ? 0 : bits;
}

namespace detail {

// The flag is set first, so the device events handled after this point can reopen a pad.
void startInput() {
    input().started = true;
    openFirstPad();
}

// Closes the device, then clears started so that later device events and reads see no pad.
// Injected keys and pad values are kept.
void endInput() {
    closePad();
    input().started = false;
}

// An added event opens a device only when none is open. A removal matters only for the open
// device; after it, the next available device becomes pad 1.
void handleInputEvent(const SDL_Event& event) {
    InputState& s = input();
    if (!s.started) return;
    switch (event.type) {
        case SDL_JOYDEVICEADDED:
        case SDL_CONTROLLERDEVICEADDED:
            openFirstPad();
            break;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED:
            // Compares against the open device's instance id, so removing any other device leaves
            // pad 1 untouched.
            if (event.jdevice.which == s.deviceId) {
                closePad();
                openFirstPad();
            }
            break;
        default:
            break;
    }
}

}  // namespace detail
}  // namespace platform
