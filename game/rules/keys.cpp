// keys.cpp - the frame's input, counted once per frame into the hold counters.
#include "game/rules/keys.h"

#include "game/rules/game_state.h"

namespace {

// Turns raw key states into a FrameInput, and CountFrameInput keeps that input and steps the hold
// counters in gameWork. IsRuleKeyDown reads the kept mask, while IsKeyPressed reads the counters.
constexpr int kVirtualKeyEscape = 0x1B, kVirtualKeyF12 = 0x7B;
constexpr uint8_t kDown = 0x80;

FrameInput g_frameInput;

}  // namespace

FrameInput FrameInputFromKeys(const uint8_t vkState[256])
{
    FrameInput input;
    for (int i = 0; i < kJournalKeyCount; ++i) {
        // F5 is entry 9 of the table, so it sets 0x200. The mask has 16 bits; the cast would drop
        // a seventeenth entry.
        if (vkState[kJournalKeys[i].virtualKey] & kDown) input.ruleKeys |= static_cast<uint16_t>(1u << i);
    }
    input.escape = vkState[kVirtualKeyEscape] & kDown;
    input.f12 = vkState[kVirtualKeyF12] & kDown;
    return input;
}

const FrameInput& CountFrameInput(const FrameInput& input)
{
    g_frameInput = input;
    int32_t* counters = gameWork.keyHoldCounters;
    // A second call within one frame would take a fresh press from 1 to 2, and IsKeyPressed would
    // miss it.
    auto count = [&](int code, bool down) { counters[code] = down ? counters[code] + 1 : 0; };
    for (int i = 0; i < kJournalKeyCount; ++i) count(kJournalKeys[i].code, (input.ruleKeys >> i) & 1u);
    count(kKeyEscape, input.escape);
    count(kKeyF12, input.f12);
    return g_frameInput;
}

const FrameInput& GetFrameInput()
{
    return g_frameInput;
}

// Escape and F12 have no table entry, so they give false here even while held.
bool IsRuleKeyDown(int code)
{
    for (int i = 0; i < kJournalKeyCount; ++i) {
        if (kJournalKeys[i].code == code) return (g_frameInput.ruleKeys >> i) & 1u;
    }
    return false;
}

bool IsKeyPressed(int code)
{
    return code >= 0 && code < kKeyCodeCount && gameWork.keyHoldCounters[code] == 1;
}
