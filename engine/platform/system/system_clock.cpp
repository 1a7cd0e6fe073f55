// system_clock.cpp - CLOCK_MONOTONIC and nanosleep.
#include "engine/platform/system/system_clock.h"

#include <cerrno>
#include <ctime>

int64_t SystemClockMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void SystemSleepMicroseconds(int64_t us)
{
    if (us <= 0) return;
    timespec wait{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
    // A signal ends nanosleep early and leaves the remaining time in `wait`, so each retry sleeps
    // only the rest; another error ends the loop.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
