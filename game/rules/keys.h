// keys.h - the frame's input: what the rules see of the player in one rule
// frame, and the key codes and hold counters they see it through.
//
// Once at the start of each rule frame the frame's input is counted
// (CountFrameInput): the player's keys as the shell made them, or in a
// replay the journal's (game/record/journal.h, which records what it gives).
// The rules read only that frame input until the next one.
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
constexpr int kKeyCodeCount = 256;

// The keys the rules read: bit i of a key mask is kJournalKeys[i], by the
// game's key code and the Windows virtual key that sets it. Recording, replay
// and the start's hold counters all go by this one table. Escape and F12 end
// a run and are not in a journal.
struct JournalKey {
    int code;
    int virtualKey;
};
constexpr JournalKey kJournalKeys[] = {
    {kKeyT, 'T'},   {kKeyA, 'A'},   {kKeyS, 'S'},   {kKeyZ, 'Z'},   {kKeyX, 'X'},     {kKeySpace, 0x20},
    {kKeyF1, 0x70}, {kKeyF2, 0x71}, {kKeyF3, 0x72}, {kKeyF5, 0x74}, {kKeyLeft, 0x25}, {kKeyRight, 0x27},
};
constexpr int kJournalKeyCount = static_cast<int>(sizeof kJournalKeys / sizeof kJournalKeys[0]);

struct FrameInput {
    uint16_t ruleKeys = 0;   // bit i: the rule key kJournalKeys[i] is down
    bool escape = false;     // ends the run without saving
    bool f12 = false;        // saves and ends it
};
// The frame's input from the player's keys as Windows virtual keys (bit 7
// set while down).
FrameInput FrameInputFromKeys(const uint8_t vkState[256]);
const FrameInput& CountFrameInput(const FrameInput& input);   // once per frame: kept, and the counters stepped
const FrameInput& GetFrameInput();    // this frame's
bool IsRuleKeyDown(int code);         // a rule key down this frame
bool IsKeyPressed(int code);          // counter of that key is exactly 1
