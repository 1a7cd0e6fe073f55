// Tests of the pointer's keys: the chute following the pointer, the left
// button's drop and stream by the chute's side, Space from the other
// buttons, and the keyboard winning over the pointer's aim.
#include "game/shell/controls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/app/window.h"
#include "engine/input/devices.h"
#include "engine/input/virtual_keys.h"
#include "tests/game/key_letters.h"

namespace {

// The keys that AddPointerKeys set, as letters: L R Z X A S and _ for Space.
std::string PointerKeys(const PointerKeysInput& in, int keyboardKey = 0)
{
    uint8_t keys[256] = {};
    if (keyboardKey) keys[keyboardKey] = kVirtualKeyDown;
    AddPointerKeys(in, keys);
    if (keyboardKey) keys[keyboardKey] = 0;
    return KeyLetters(keys);
}

TEST(PointerKeysTest, TheChuteFollowsThePointerAndButtonsDropOrPress)
{
    // The chute's ends at 312 (aim -90) and 712 (aim +90): 400 pixels for 180.
    struct Case {
        const char* what;
        PointerKeysInput in;
        int keyboardKey;
        const char* keys;
    };
    const Case cases[] = {
        {"pointer at the chute", {true, 512, 0, -1, 0.0, 312, 712}, 0, ""},
        {"pointer within half a step", {true, 517, 0, -1, 0.0, 312, 712}, 0, ""},
        {"pointer left of the chute", {true, 400, 0, -1, 0.0, 312, 712}, 0, "L"},
        {"pointer right of the chute", {true, 700, 0, -1, 0.0, 312, 712}, 0, "R"},
        {"pointer beyond the end: the chute goes to its end", {true, 1000, 0, -1, 85.0, 312, 712}, 0, "R"},
        {"pointer beyond the end, chute at its end", {true, 1000, 0, -1, 90.0, 312, 712}, 0, ""},
        {"pointer outside the picture", {false, 100, 0, -1, 0.0, 312, 712}, 0, ""},
        {"the chute's place unknown", {true, 100, 0, -1, 0.0, 0, 0}, 0, ""},
        {"a held key wins", {true, 700, 0, -1, 0.0, 312, 712}, kVkLeft, ""},
        {"a click, chute on the left", {true, 445, kPointerButtonLeft, 0, -30.0, 312, 712}, 0, "Z"},
        {"a click, chute on the right", {true, 601, kPointerButtonLeft, 10, 40.0, 312, 712}, 0, "X"},
        {"held: streams from the left", {true, 377, kPointerButtonLeft, kStreamAfterMilliseconds, -60.0, 312, 712}, 0, "A"},
        {"held: streams from the right", {true, 712, kPointerButtonLeft, 5000, 90.0, 312, 712}, 0, "S"},
        {"held and moved: aims and streams", {true, 312, kPointerButtonLeft, 900, 0.0, 312, 712}, 0, "LS"},
        {"right button", {true, 512, kPointerButtonRight, -1, 0.0, 312, 712}, 0, "_"},
        {"wheel press", {false, 0, kPointerButtonMiddle, -1, 0.0, 312, 712}, 0, "_"},
    };
    for (const Case& c : cases) EXPECT_EQ(PointerKeys(c.in, c.keyboardKey), c.keys) << c.what;
}

}  // namespace
