// keys.cpp - the key-hold counters, refreshed once per frame.
#include "game/keys.h"

#include <cstdint>

#include "engine/input/keyboard.h"
#include "game/game_state.h"
#include "game/journal.h"

// Reads all keys between two journal calls, then raises the counter of each key that is down and
// zeroes the others.
int UpdateKeyHoldCounters()
{
    uint8_t down[kKeyCount] = {};
    BeginJournalFrame();
    GetAllKeyStates(down);
    JournalKeysRead();
    for (int code = 0; code < kKeyCount; ++code) {
        int32_t& counter = gameWork.keyHoldCounters[code];
        counter = down[code] == 1 ? counter + 1 : 0;
    }
    return 0;
}

// False for codes outside the table, and from a held key's second frame.
bool IsKeyPressed(int code)
{
    return code >= 0 && code < kKeyCount && gameWork.keyHoldCounters[code] == 1;
}
