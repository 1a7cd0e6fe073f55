// keys.cpp - the frame's input, taken once per frame, and the hold counters.
#include "game/keys.h"

#include "engine/input/keyboard.h"
#include "game/game_state.h"
#include "game/journal.h"
#include "game/journal_format.h"

namespace {

// Turns the installed source's virtual keys into one FrameInput per rule frame and keeps it for
// all later queries. TakeFrameInput must run before the frame's rules, since it also advances the
// hold counters in gameWork that IsKeyPressed reads.
struct FrameKeys {
    PlayerKeySource source = nullptr;
    FrameInput input;
};
FrameKeys g_frameKeys;

FrameInput InputFromKeys(const uint8_t vkState[kKeyCount])
{
    FrameInput input;
    for (int i = 0; i < kJournalKeyCount; ++i) {
        if (vkState[kJournalKeys[i].virtualKey] & kVirtualKeyDown) input.ruleKeys |= static_cast<uint16_t>(1u << i);
    }
    input.escape = vkState[kVkEscape] & kVirtualKeyDown;
    input.f12 = vkState[kVkF12] & kVirtualKeyDown;
    return input;
}

}  // namespace

void SetPlayerKeySource(PlayerKeySource source)
{
    g_frameKeys.source = source;
}

const FrameInput& TakeFrameInput()
{
    BeginJournalFrame();
    uint8_t keys[kKeyCount] = {};
    // With no source the array stays zero, so every key reads as up.
    if (g_frameKeys.source) g_frameKeys.source(keys);
    FrameInput input = InputFromKeys(keys);
    // Comes before the input is stored and counted, so that rule keys supplied by a replay reach
    // both.
    JournalFrameKeys(input.ruleKeys);
    g_frameKeys.input = input;
    int32_t* counters = gameWork.keyHoldCounters;
    // Counters are indexed by key code, not virtual key: three frames down give 1, 2, 3, and
    // release gives 0.
    auto count = [&](int code, bool down) { counters[code] = down ? counters[code] + 1 : 0; };
    for (int i = 0; i < kJournalKeyCount; ++i) count(kJournalKeys[i].code, (input.ruleKeys >> i) & 1u);
    count(kKeyEscape, input.escape);
    count(kKeyF12, input.f12);
    return g_frameKeys.input;
}

const FrameInput& GetFrameInput()
{
    return g_frameKeys.input;
}

bool IsRuleKeyDown(int code)
{
    for (int i = 0; i < kJournalKeyCount; ++i) {
        if (kJournalKeys[i].code == code) return (g_frameKeys.input.ruleKeys >> i) & 1u;
    }
    return false;
}

bool IsKeyPressed(int code)
{
    return code >= 0 && code < kKeyCount && gameWork.keyHoldCounters[code] == 1;
}
