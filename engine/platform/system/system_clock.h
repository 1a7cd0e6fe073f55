// system_clock.h - the operating system's monotonic clock and sleep.
//
// The only place the engine reads real time. Everything above it asks the
// time Part (engine/core/time_random.h), which may replace this clock with a
// test clock.
#pragma once

#include <cstdint>

int64_t SystemClockMicroseconds();          // monotonic, since an arbitrary fixed point
void SystemSleepMicroseconds(int64_t us);   // sleeps at least that long; nothing for us <= 0
