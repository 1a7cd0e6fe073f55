// virtual_keys.h - keys by their Windows virtual-key codes, as the input
// devices keep them (engine/input/devices.h) and scripts press them.
#pragma once

#include <cstdint>

constexpr int kKeyCount = 256;

// Windows virtual-key codes of the keys the game and its scripts name.
enum VirtualKey : int {
    kVkReturn = 0x0D,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkLeft = 0x25,
    kVkRight = 0x27,
    kVkA = 0x41,   // letters are their capitals' codes
    kVkH = 0x48,
    kVkT = 0x54,
    kVkX = 0x58,
    kVkZ = 0x5A,
    kVkF1 = 0x70,
    kVkF2 = 0x71,
    kVkF3 = 0x72,
    kVkF5 = 0x74,
    kVkF12 = 0x7B,
    kVkLeftAlt = 0xA4,
    kVkRightAlt = 0xA5,
};
constexpr uint8_t kVirtualKeyDown = 0x80;   // bit 7 of a virtual key's state
