// The rules' keys that a key source set, as letters: L R (aim), Z X (a
// drop), A S (a stream), _ (Space); the tests of the pointer's and the
// controller's keys compare them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/input/virtual_keys.h"

inline std::string KeyLetters(const uint8_t keys[256])
{
    const struct {
        int vk;
        char letter;
    } kNames[] = {{kVkLeft, 'L'}, {kVkRight, 'R'}, {'Z', 'Z'}, {'X', 'X'}, {'A', 'A'}, {'S', 'S'}, {kVkSpace, '_'}};
    std::string set;
    for (const auto& name : kNames) {
        if (keys[name.vk] & kVirtualKeyDown) set += name.letter;
    }
    return set;
}
