// system_clock_web.cpp - the page's monotonic clock, and a sleep that hands
// the page back to the browser (emscripten_sleep), which draws, plays and
// delivers events meanwhile.
#include "engine/platform/system/system_clock.h"

#include <emscripten.h>

int64_t SystemClockMicroseconds()
{
    return static_cast<int64_t>(emscripten_get_now() * 1000.0);
}

void SystemSleepMicroseconds(int64_t us)
{
    if (us > 0) emscripten_sleep(static_cast<unsigned>((us + 999) / 1000));
}
