// devices.h - the player's input devices as the window's events leave them:
// the keyboard (by Windows virtual key), the pointer (the mouse, or a finger
// on a touch screen) and the game controller.
//
// The window procedure hands every key, pointer and controller event here, in
// order, and a lost focus lets go of everything held. A key or button pressed
// and released between two reads still reads as down once: each read marks
// the presses seen, and the message pump forgets them before its next events,
// so that every read of one frame sees the same state.
//
// A new input device adds its events to PlatformEvent, its state and reader
// here, and its mapping to the rules' keys in the game (game/shell/controls.cpp).
#pragma once

#include <cstdint>

#include "engine/input/virtual_keys.h"
#include "engine/platform/window/platform_window.h"

bool HandleInputEvent(const PlatformEvent& event);   // false for an event that is no input
void ReleaseAllInput();          // the focus went elsewhere: every key and button is up
void ResetInputDevices();        // a new window: nothing held, no pointer, the sticks centred
void ForgetReadKeyPresses();     // the pump, before its events: presses already read are forgotten

void GetVirtualKeyState(uint8_t vkState[256]);   // keys down, and keys pressed since the last read

// The pointer over the picture, in the screen's units (the picture's own
// pixels, whatever the window's size). Buttons: bit 0 left, bit 1 middle,
// bit 2 right.
struct PointerState {
    bool inside;      // over the picture (not over a bar, not outside the window)
    int x, y;
    unsigned buttons;
};
constexpr unsigned kPointerButtonLeft = 1, kPointerButtonMiddle = 2, kPointerButtonRight = 4;
PointerState GetPointerState();
// How a place in the window's own units becomes one on the picture (false on
// a bar or without a picture): the window installs it while it exists.
using PointerPlaceMapper = bool (*)(int windowX, int windowY, int& x, int& y);
void SetPointerPlaceMapper(PointerPlaceMapper mapper);

// The game controller in use: the buttons held (bit 1 << PlatformPadButton),
// the left stick's axes -1..1 (y down). Nothing held without one.
struct GamepadState {
    bool connected;
    unsigned buttons;
    float leftX, leftY;
};
GamepadState GetGamepadState();
bool RumbleGamepad(float strength, int milliseconds);

// The input of one pass of the frame loop, read once at its start
// (TakeInputSnapshot): the keys, the pointer and the controller as they are,
// and what went down since the pass before. Everything that acts on the
// player's input in that pass reads this one snapshot.
struct InputSnapshot {
    uint8_t keys[kKeyCount] = {};      // kVirtualKeyDown while down (or pressed since the last pass)
    bool keyPressed[kKeyCount] = {};   // went down since the last pass
    PointerState pointer{};
    unsigned pointerPressed = 0;       // kPointerButton*
    GamepadState pad{};
    unsigned padPressed = 0;           // 1 << PlatformPadButton
    bool anyKey = false;
    bool Any() const { return anyKey || pointerPressed != 0 || padPressed != 0; }
    bool Held(int vk) const { return vk >= 0 && vk < kKeyCount && (keys[vk] & kVirtualKeyDown); }
};
const InputSnapshot& TakeInputSnapshot();
const InputSnapshot& GetInputSnapshot();   // the last one taken   // false without a controller that rumbles
