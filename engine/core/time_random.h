// time_random.h - the millisecond clock and the Mersenne Twister.
//
// The game paces its frames and times its waits with GetNowMilliseconds, a
// 31-bit millisecond counter that wraps to 0 after 2^31 - 1, and draws every
// chance event with RandomUpTo. The generator is MT19937 with the seeding of
// the 1998 reference implementation (two steps of x -> 69069x + 1 per state
// word), producing its 624 outputs a block at a time.
//
// The clock source can be replaced (SetMillisecondClock) so that tests and the
// headless simulator run on a virtual clock.
#pragma once

#include <cstdint>

using MillisecondClock = int32_t (*)();

// ---- Time -----------------------------------------------------------------
int32_t GetNowMilliseconds();                      // 0 .. 2^31 - 1, wraps
int64_t GetNowMicroseconds();                      // microseconds of the same source
int32_t ElapsedMilliseconds(int32_t since);        // now - since, modulo 2^31 (never negative)
void SetMillisecondClock(MillisecondClock clock);  // nullptr: the system clock again
void SleepMicroseconds(int64_t us);                // the calling thread, at least that long
void SetupTimer();                                 // start-up: timer set-up and random seeding

// ---- Random numbers -------------------------------------------------------
void SeedRandom(uint32_t seed);                    // fills the state and generates the first block
uint32_t RandomWord();                             // next output; seeds itself with 4357 if never seeded
int32_t RandomUpTo(int32_t n);                     // 0 .. n inclusive
void ResetRandom();                                // back to the never-seeded state
