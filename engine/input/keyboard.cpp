// keyboard.cpp - keyboard state without DirectInput: the virtual-key state
// translated through the fixed table.
//
// Refresh rule: the buffer is rebuilt at most once per millisecond tick. The
// first query after the input layer stopped (a screen-mode change) starts it
// again and answers without reading: IsKeyDown reports 0 and GetAllKeyStates
// leaves the caller's buffer unwritten.
#include "engine/input/keyboard.h"

#include <cstring>

#include "engine/core/time_random.h"

namespace {

// Windows virtual key -> DirectInput key code. Return (13) appears twice so the
// one Windows key sets both the main and the pad Enter codes.
constexpr VirtualKeyRow kVirtualKeyTable[] = {
    {65, 30, 0}, {66, 48, 0}, {67, 46, 0}, {68, 32, 0}, {69, 18, 0}, {70, 33, 0}, {71, 34, 0},
    {72, 35, 0}, {73, 23, 0}, {74, 36, 0}, {75, 37, 0}, {76, 38, 0}, {77, 50, 0}, {78, 49, 0},
    {79, 24, 0}, {80, 25, 0}, {81, 16, 0}, {82, 19, 0}, {83, 31, 0}, {84, 20, 0}, {85, 22, 0},
    {86, 47, 0}, {87, 17, 0}, {88, 45, 0}, {89, 21, 0}, {90, 44, 0},
    {48, 11, 0}, {49, 2, 0}, {50, 3, 0}, {51, 4, 0}, {52, 5, 0},
    {53, 6, 0}, {54, 7, 0}, {55, 8, 0}, {56, 9, 0}, {57, 10, 0},
    {37, 203, 0}, {38, 200, 0}, {39, 205, 0}, {40, 208, 0},
    {187, 39, 0}, {186, 146, 0}, {219, 26, 0}, {221, 27, 0}, {192, 145, 0}, {226, 43, 0},
    {188, 51, 0}, {189, 12, 0}, {220, 125, 0}, {190, 52, 0}, {191, 53, 0},
    {46, 211, 0}, {27, 1, 0}, {32, 57, 0}, {8, 14, 0}, {9, 15, 0}, {13, 28, 0},
    {96, 82, 0}, {97, 79, 0}, {98, 80, 0}, {99, 81, 0}, {100, 75, 0},
    {101, 76, 0}, {102, 77, 0}, {103, 71, 0}, {104, 72, 0}, {105, 73, 0},
    {106, 55, 0}, {107, 78, 0}, {109, 74, 0}, {110, 83, 0}, {111, 181, 0},
    {13, 156, 0},
    {160, 42, 0}, {161, 54, 0}, {162, 29, 0}, {163, 157, 0},
    {33, 201, 0}, {34, 209, 0}, {35, 207, 0}, {36, 199, 0}, {45, 210, 0},
    {164, 56, 0}, {165, 184, 0}, {145, 70, 0}, {20, 58, 0}, {19, 197, 0},
    {112, 59, 0}, {113, 60, 0}, {114, 61, 0}, {115, 62, 0}, {116, 63, 0},
    {117, 64, 0}, {118, 65, 0}, {119, 66, 0}, {120, 67, 0}, {121, 68, 0},
    {122, 87, 0}, {123, 88, 0},
    {0xFFFF, 0, 0},
};
static_assert(sizeof(kVirtualKeyTable) / sizeof(kVirtualKeyTable[0]) == 100,
              "99 rows and the end row");

struct KeyboardState {
    uint8_t keys[kKeyCount] = {};
    bool running = false;
    bool refreshed = false;     // lastRefresh holds a time
    int32_t lastRefresh = 0;
    VirtualKeySource source = nullptr;
};

KeyboardState g_keyboard;

void RefreshKeyboard()
{
    const int32_t now = GetNowMilliseconds();
    if (g_keyboard.refreshed && now == g_keyboard.lastRefresh) return;
    g_keyboard.refreshed = true;
    g_keyboard.lastRefresh = now;

    uint8_t virtualKeys[kKeyCount] = {};
    if (g_keyboard.source) g_keyboard.source(virtualKeys);
    std::memset(g_keyboard.keys, 0, sizeof g_keyboard.keys);
    for (const VirtualKeyRow* row = kVirtualKeyTable; row->virtualKey != 0xFFFF; ++row) {
        g_keyboard.keys[row->keyCode] = virtualKeys[row->virtualKey];
    }
}

}  // namespace

const VirtualKeyRow* GetVirtualKeyTable()
{
    return kVirtualKeyTable;
}

int StartInput()
{
    std::memset(g_keyboard.keys, 0, sizeof g_keyboard.keys);
    g_keyboard.refreshed = false;
    g_keyboard.running = true;
    return 0;
}

void StopInput()
{
    g_keyboard.running = false;
}

bool IsInputRunning()
{
    return g_keyboard.running;
}

void SetVirtualKeySource(VirtualKeySource source)
{
    g_keyboard.source = source;
    g_keyboard.refreshed = false;
}

int IsKeyDown(int code)
{
    if (!g_keyboard.running) {
        StartInput();
        return 0;
    }
    if (code < 0 || code >= kKeyCount) return 0;
    RefreshKeyboard();
    return (g_keyboard.keys[code] & 0x80) ? 1 : 0;
}

int GetAllKeyStates(uint8_t buffer[kKeyCount])
{
    if (!g_keyboard.running) {
        StartInput();
        return 0;
    }
    RefreshKeyboard();
    for (int i = 0; i < kKeyCount; ++i) buffer[i] = (g_keyboard.keys[i] & 0x80) ? 1 : 0;
    return 0;
}
