// Tests of the millisecond clock and the Mersenne Twister.
#include "engine/core/time_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// MT19937 as published in 1998 (sgenrand / genrand with its lazy block
// generation), written out independently of the engine's block generator.
class ReferenceMt {
public:
    // Each word takes its high half from one step of the linear generator and its low half from
    // the next, so the seed advances twice per word. Unsigned arithmetic wraps at 32 bits, as the
    // recurrence needs. Index 624 marks the block as used up, and the first Next builds a new one.
    explicit ReferenceMt(uint32_t seed)
    {
        for (int i = 0; i < 624; ++i) {
            mt_[i] = seed & 0xffff0000u;
            seed = 69069u * seed + 1u;
            mt_[i] |= (seed & 0xffff0000u) >> 16;
            seed = 69069u * seed + 1u;
        }
        mti_ = 624;
    }

    uint32_t Next()
    {
        static const uint32_t mag01[2] = {0x0u, 0x9908b0dfu};
        uint32_t y;
        if (mti_ >= 624) {
            int kk;
            // The words are renewed in place, so the order matters. Up to index 226 the partner
            // 397 places ahead still belongs to the old block.
            for (kk = 0; kk < 624 - 397; kk++) {
                y = (mt_[kk] & 0x80000000u) | (mt_[kk + 1] & 0x7fffffffu);
                mt_[kk] = mt_[kk + 397] ^ (y >> 1) ^ mag01[y & 0x1];
            }
            // From 227 on the partner wraps round to index kk - 227, a word already renewed in
            // this pass.
            for (; kk < 624 - 1; kk++) {
                y = (mt_[kk] & 0x80000000u) | (mt_[kk + 1] & 0x7fffffffu);
                mt_[kk] = mt_[kk + (397 - 624)] ^ (y >> 1) ^ mag01[y & 0x1];
            }
            // The last word pairs with word 0, which is already new.
            y = (mt_[623] & 0x80000000u) | (mt_[0] & 0x7fffffffu);
            mt_[623] = mt_[396] ^ (y >> 1) ^ mag01[y & 0x1];
            mti_ = 0;
        }
        y = mt_[mti_++];
        // Tempering changes only the returned copy; the stored word stays as it is for the next
        // block.
        y ^= (y >> 11);
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= (y >> 18);
        return y;
    }

private:
    uint32_t mt_[624];
    int mti_;
};

TEST(RandomTest, SeedRandomFollowsTheReferenceGeneratorOverSeveralBlocks)
{
    for (const uint32_t seed : {4357u, 0u, 1u, 0xFFFFFFFFu, 123456789u}) {
        ReferenceMt reference(seed);
        SeedRandom(seed);
        // 1877 outputs cover three full blocks and the first five words of a fourth.
        for (int i = 0; i < 3 * 624 + 5; ++i) {
            ASSERT_EQ(RandomWord(), reference.Next()) << "seed " << seed << " output " << i;
        }
    }
}

TEST(RandomTest, UnseededGeneratorStartsWithTheSecondBlockOfSeed4357)
{
    ReferenceMt reference(4357);
    // Skips the first block. The 700 comparisons below then run through the second and into the
    // third.
    for (int i = 0; i < 624; ++i) reference.Next();
    ResetRandom();
    for (int i = 0; i < 700; ++i) ASSERT_EQ(RandomWord(), reference.Next()) << "output " << i;
}

TEST(RandomTest, RandomUpToTakesTheHighHalfOfTheProduct)
{
    const int32_t bounds[] = {0, 1, 2, 3, 4, 5, 10, 13, 14, 20, 250, 400, 2147483646};
    for (const int32_t n : bounds) {
        ReferenceMt reference(99);
        SeedRandom(99);
        for (int i = 0; i < 2000; ++i) {
            const uint64_t word = reference.Next();
            // The high 32 bits of word * (n + 1) lie in 0 to n. For n = 4 and word 0x80000000, the
            // product 5 * 2^31 shifted down by 32 gives 2. The sum and the product need 64 bits.
            const int32_t expected = static_cast<int32_t>((word * (static_cast<uint64_t>(n) + 1)) >> 32);
            const int32_t value = RandomUpTo(n);
            ASSERT_EQ(value, expected) << "n " << n;
            ASSERT_GE(value, 0);
            ASSERT_LE(value, n);
        }
    }
}

TEST(RandomTest, RandomUpToOneSplitsAtTheTopBit)
{
    ReferenceMt reference(7);
    SeedRandom(7);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t word = reference.Next();
        // Doubling the word and keeping what passes bit 32 leaves just its top bit.
        ASSERT_EQ(RandomUpTo(1), word >= 0x80000000u ? 1 : 0);
    }
}

int32_t g_fakeNow;
int32_t FakeClock()
{
    return g_fakeNow;
}

TEST(ClockTest, TestClockReplacesTheSystemClockAndWrapsAt31Bits)
{
    SetMillisecondClock(FakeClock);
    g_fakeNow = 1234;
    EXPECT_EQ(GetNowMilliseconds(), 1234);
    g_fakeNow = -1;   // bit 31 is never reported
    EXPECT_EQ(GetNowMilliseconds(), 0x7FFFFFFF);

    struct Case {
        int32_t since;
        int32_t now;
        int32_t elapsed;
    };
    // The difference is taken modulo 2^31. From 0x7FFFFF00 it is 0x100 to the wrap and 0x100
    // beyond it, so 0x200; from 5000 back to 4999 it is -1, masked to 0x7FFFFFFF.
    const Case cases[] = {
        {1000, 4000, 3000},
        {0x7FFFFF00, 0x100, 0x200},     // across the wrap
        {5000, 4999, 0x7FFFFFFF},       // a time from a clock that has restarted lies far in the past
    };
    for (const Case& c : cases) {
        g_fakeNow = c.now;
        EXPECT_EQ(ElapsedMilliseconds(c.since), c.elapsed) << c.since << " -> " << c.now;
    }
    // The clock is shared by the process, so it must not stay on the fake for later tests.
    SetMillisecondClock(nullptr);
}

TEST(ClockTest, SystemClockIsNeverNegativeAndAdvances)
{
    SetMillisecondClock(nullptr);
    const int32_t first = GetNowMilliseconds();
    EXPECT_GE(first, 0);
    // Read after the millisecond value, so that the wait of 2000 microseconds lies wholly behind
    // it and at least one tick must pass.
    const int64_t microseconds = GetNowMicroseconds();
    int64_t later = microseconds;
    while (later - microseconds < 2000) later = GetNowMicroseconds();
    EXPECT_GE(ElapsedMilliseconds(first), 1);
}

}  // namespace
