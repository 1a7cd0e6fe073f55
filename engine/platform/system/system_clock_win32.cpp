// system_clock_win32.cpp - QueryPerformanceCounter and a high-resolution
// waitable timer (Sleep alone rounds up to the system tick).
#include "engine/platform/system/system_clock.h"

#include <windows.h>

int64_t SystemClockMicroseconds()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = now.QuadPart;
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}

void SystemSleepMicroseconds(int64_t us)
{
    if (us <= 0) return;
    // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803 and later).
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002, TIMER_ALL_ACCESS);
    if (!timer) timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    LARGE_INTEGER due;
    due.QuadPart = -us * 10;   // relative, in 100 ns
    if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(timer, INFINITE);
    } else {
        Sleep(static_cast<DWORD>((us + 999) / 1000));
    }
    if (timer) CloseHandle(timer);
}
