// keys.h - the key codes the game uses and its per-key hold counters.
//
// A counter is 1 on the first frame its key is seen down, grows while the key
// stays down and is 0 on the first frame it is seen up. "Pressed" below means
// a counter of exactly 1 this frame.
#pragma once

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

int UpdateKeyHoldCounters();    // once per frame; 0
bool IsKeyPressed(int code);    // counter of that key is exactly 1
