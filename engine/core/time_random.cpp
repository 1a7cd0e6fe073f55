// time_random.cpp - millisecond clock and MT19937.
//
// The random state is one block: the 624 state words, the 624 tempered outputs
// of the current block, the position of the next output, and whether the
// generator was ever seeded. A block is generated all at once, so RandomWord is
// a load and an increment on all but one call in 624.
#include "engine/core/time_random.h"

#include "engine/platform/system/system_clock.h"

namespace {

// Supplies the engine's clock and its random numbers, both kept in g_time. Time comes from the
// replacement clock if one is set, otherwise from the system clock. SetupTimer seeds the generator
// from that time, so a replacement clock must be set before it to influence the seed.
constexpr int kStateSize = 624;
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357;

struct TimeRandomState {
    MillisecondClock clock = nullptr;
    uint32_t state[kStateSize] = {};
    uint32_t output[kStateSize] = {};
    // kStateSize means no output is left, so the first RandomWord goes to the refill branch.
    int32_t position = kStateSize;
    bool seeded = false;
};

TimeRandomState g_time;

uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far)
{
    const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}

uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

void GenerateBlock()
{
    uint32_t* mt = g_time.state;
    int k = 0;
    for (; k < kStateSize - kShift; ++k) mt[k] = Twist(mt[k], mt[k + 1], mt[k + kShift]);
    // From k = 227 on, k + 397 would pass the end, so the index wraps to k - 227, a word already
    // renewed in this pass. The order of the loops therefore matters.
    for (; k < kStateSize - 1; ++k) mt[k] = Twist(mt[k], mt[k + 1], mt[k + kShift - kStateSize]);
    mt[kStateSize - 1] = Twist(mt[kStateSize - 1], mt[0], mt[kShift - 1]);
    for (int i = 0; i < kStateSize; ++i) g_time.output[i] = Temper(mt[i]);
    g_time.position = 0;
}

int32_t SystemMilliseconds()
{
    return static_cast<int32_t>((SystemClockMicroseconds() / 1000) & 0x7FFFFFFF);
}

}  // namespace

// ---- Time -----------------------------------------------------------------

int32_t GetNowMilliseconds()
{
    const int32_t now = g_time.clock ? g_time.clock() : SystemMilliseconds();
    return now & 0x7FFFFFFF;
}

int64_t GetNowMicroseconds()
{
    if (g_time.clock) return static_cast<int64_t>(GetNowMilliseconds()) * 1000;
    return SystemClockMicroseconds();
}

int32_t ElapsedMilliseconds(int32_t since)
{
    // Unsigned subtraction and the mask carry the result over the wrap: since 2147483646 and now 3
    // give 5.
    const uint32_t diff = static_cast<uint32_t>(GetNowMilliseconds()) - static_cast<uint32_t>(since);
    return static_cast<int32_t>(diff & 0x7FFFFFFFu);
}

void SleepMicroseconds(int64_t us)
{
    SystemSleepMicroseconds(us);
}

void SetMillisecondClock(MillisecondClock clock)
{
    g_time.clock = clock;
}

void SetupTimer()
{
    SeedRandom(static_cast<uint32_t>(GetNowMilliseconds()));
}

// ---- Random numbers -------------------------------------------------------

void SeedRandom(uint32_t seed)
{
    uint32_t x = seed;
    for (uint32_t& word : g_time.state) {
        word = (x & 0xFFFF0000u) | ((x * 69069u + 1u) >> 16);
        // Two steps of 69069x + 1 in one: 69069 squared is 475559465 modulo 2^32, and the
        // constants add up to 69069 + 1.
        x = x * 475559465u + 69070u;
    }
    g_time.seeded = true;
    GenerateBlock();
}

uint32_t RandomWord()
{
    if (g_time.position >= kStateSize) {
        if (!g_time.seeded) SeedRandom(kDefaultSeed);
        GenerateBlock();
    }
    return g_time.output[g_time.position++];
}

int32_t RandomUpTo(int32_t n)
{
    // Scales the word by n + 1 and keeps the high half: for n = 9, 0x80000000 gives 5 and
    // 0xFFFFFFFF gives 9. One word is used even when n is 0.
    const int64_t product = static_cast<int64_t>(RandomWord()) * (static_cast<int64_t>(n) + 1);
    return static_cast<int32_t>(product >> 32);
}

void ResetRandom()
{
    // Clearing seeded alone would go on handing out the old block, because RandomWord looks at it
    // only when the outputs have run out.
    g_time.position = kStateSize;
    g_time.seeded = false;
}
