// keys.h - the frame's input: what the rules see of the player in one rule
// frame, and the key codes and hold counters they see it through.
//
// TakeFrameInput, once at the start of each rule frame, reads the player's
// keys once from the source installed (PlayerKeys: the keyboard, pointer and
// controller; a demonstration's or a script's keys) or, in a replay, the rule
// keys from the journal, which records what it gives. The rules, the journal
// and the main loop read only that frame input until the next one.
//
// A counter is 1 on the first frame its key is seen down, grows while the key
// stays down and is 0 on the first frame it is seen up. "Pressed" below means
// a counter of exactly 1 this frame.
#pragma once

#include <cstdint>

enum KeyCode : int {
    kKeyEscape = 1,
    kKeyT = 20,
    kKeyA = 30,
    kKeyS = 31,
    kKeyZ = 44,
    kKeyX = 45,
    kKeySpace = 57,
    kKeyF1 = 59,
    kKeyF2 = 60,
    kKeyF3 = 61,
    kKeyF5 = 63,
    kKeyF12 = 88,
    kKeyLeft = 203,
    kKeyRight = 205,
};

// The player's keys as Windows virtual keys (bit 7 set while down), the rule
// keys and Escape and F12 among them.
using PlayerKeySource = void (*)(uint8_t vkState[256]);
void SetPlayerKeySource(PlayerKeySource source);   // none: no key is down

struct FrameInput {
    uint16_t ruleKeys = 0;   // bit i: the rule key kJournalKeys[i] (journal_format.h) is down
    bool escape = false;     // ends the run without saving
    bool f12 = false;        // saves and ends it
};
const FrameInput& TakeFrameInput();   // once per frame: read, journalled, counted
const FrameInput& GetFrameInput();    // this frame's
bool IsRuleKeyDown(int code);         // a rule key down this frame
bool IsKeyPressed(int code);          // counter of that key is exactly 1
