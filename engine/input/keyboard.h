// keyboard.h - the engine's keyboard state, by DirectInput key code.
//
// One 256-byte state indexed by key code (bit 7 = down). It is refreshed from
// the platform's virtual-key state (256 bytes indexed by Windows virtual-key
// code) through the fixed virtual-key table, at most once per tick of the
// millisecond clock. The platform layer installs the source of that state: the
// window's key events, or a scripted source in headless runs. With no source
// installed every key reads as up.
#pragma once

#include <cstdint>

constexpr int kKeyCount = 256;

// Windows virtual-key codes of the keys that scripts and tests press.
enum VirtualKey : int {
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkLeft = 0x25,
    kVkRight = 0x27,
    kVkA = 0x41,   // letters are their capitals' codes
    kVkX = 0x58,
    kVkZ = 0x5A,
    kVkF1 = 0x70,
    kVkF2 = 0x71,
    kVkF3 = 0x72,
    kVkF5 = 0x74,
    kVkF12 = 0x7B,
};
constexpr uint8_t kVirtualKeyDown = 0x80;   // bit 7 of a virtual key's state

// Fills vkState[256] with the virtual-key state: bit 7 set while a key is down.
using VirtualKeySource = void (*)(uint8_t vkState[kKeyCount]);

int IsKeyDown(int code);                        // 1 if the key is down after a refresh, else 0
int GetAllKeyStates(uint8_t buffer[kKeyCount]); // 1/0 per key code after a refresh; 0
int StartInput();                               // start-up step; 0
void StopInput();                               // shutdown step
bool IsInputRunning();
void SetVirtualKeySource(VirtualKeySource source);

// One row of the virtual-key table: the Windows virtual key and the key code
// it sets. The table ends with a row whose virtual key is 0xFFFF.
struct VirtualKeyRow {
    uint16_t virtualKey;
    uint16_t keyCode;
    uint16_t unused;
};
const VirtualKeyRow* GetVirtualKeyTable();
