// A damaged save file is outside input: whatever it holds, the game must run
// on without a crash or a read outside an array (run these under the
// sanitizers to see the second).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/table.h"
#include "tests/game/game_fixture.h"

namespace {

using test::GameTest;

// Each test damages gameState and then lets this fixture play on. After every frame the fixture
// checks the limits and compares each medal with what was noted one frame earlier.
class DamagedSaveTest : public GameTest {
protected:
    // Plays 1000 frames with every key pattern the game reacts to.
    void PlayThousandFrames()
    {
        const int keys[] = {'Z', 'X', 'A', 'S', kVkLeft, kVkRight, kVkSpace, 'T',
                            kVkF1, kVkF2, kVkF3, kVkF5};
        EnterPlay();
        // The first note is taken after EnterPlay, so the comparison starts from the state the
        // first frame will really see.
        NoteSaneMedals();
        for (int frame = 0; frame < 1000; ++frame) {
            ReleaseAll();
            for (size_t k = 0; k < std::size(keys); ++k) {
                // Key k is down for k + 2 frames, then up for twice as long: 'Z' for 2 frames in
                // 6, the last key for 13 in 39. The differing periods make the keys overlap in
                // changing combinations.
                if ((frame / (k + 2)) % 3 == 0) Hold(keys[k]);
            }
            PlayFrame();
            ExpectSaneAfterFrame();
        }
    }

    // What every frame leaves, whatever the save held: the credit within its
    // limit, the payout queue not below zero, the working slot indices in
    // range, and no position that is not a number reaching a medal on the
    // table that had a number before (a damaged medal keeps what it was
    // loaded with, but never spreads it by a push, and a new medal is sane).
    void ExpectSaneAfterFrame()
    {
        ASSERT_LE(S.credit, 99999);
        ASSERT_GE(S.payoutQueue, 0);
        ASSERT_GE(gameWork.currentSlot, 0);
        ASSERT_LT(gameWork.currentSlot, kMedalSlots);
        // Unlike currentSlot, riseSlot may also be -1.
        ASSERT_GE(gameWork.riseSlot, -1);
        ASSERT_LT(gameWork.riseSlot, kMedalSlots);
        for (int i = 0; i < kMedalSlots; ++i) {
            const int state = S.medalState[i];
            const bool onTable = state == kMedalOnStage || state == kMedalOnSlope || state == kMedalSettling ||
                                 state == kMedalBehindPusher || state == kMedalFrontArea;
            const bool sane = !std::isnan(S.medalX[i]) && !std::isnan(S.medalY[i]) && !std::isnan(S.medalZ[i]);
            // A medal that was already damaged is left out, because it may keep its bad position.
            if (onTable && saneBefore_[i]) {
                ASSERT_TRUE(sane) << "slot " << i << " state " << state;
            }
        }
        // Noting again each frame means a medal that was damaged but has since been replaced or
        // mended is held to the rule from then on.
        NoteSaneMedals();
    }
    void NoteSaneMedals()
    {
        for (int i = 0; i < kMedalSlots; ++i) {
            // An empty slot counts as sane, so a medal that newly appears in it must have real
            // numbers. Infinite positions pass, as only NaN is looked for.
            saneBefore_[i] = S.medalState[i] == 0 ||
                             (!std::isnan(S.medalX[i]) && !std::isnan(S.medalY[i]) && !std::isnan(S.medalZ[i]));
        }
    }
    bool saneBefore_[kMedalSlots] = {};
};

TEST_F(DamagedSaveTest, RandomBytes)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SetUp();
        // The fixed seeds give the same bytes on every run, so a failure can be repeated.
        std::mt19937 gen(seed);
        auto* bytes = reinterpret_cast<uint8_t*>(&gameState);
        for (size_t i = 0; i < sizeof gameState; ++i) bytes[i] = static_cast<uint8_t>(gen());
        PlayThousandFrames();
    }
}

TEST_F(DamagedSaveTest, EveryWordAtAnExtreme)
{
    // Each pattern lands on integers and floats alike. 0x7FFFFFFF is the largest int but a NaN as
    // a float, 0x80000000 the smallest int but minus zero, and 0xFFFFFFFF is -1 or a NaN. 2^31 as
    // a float is one more than an int can hold, which tests conversions.
    const uint32_t patterns[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x7FC00000u /* NaN */,
                                 0x7F800000u /* +inf */, 0xFF800000u /* -inf */, 0x4F000000u /* 2^31 */};
    for (const uint32_t pattern : patterns) {
        SetUp();
        auto* words = reinterpret_cast<uint32_t*>(&gameState);
        for (size_t i = 0; i < sizeof gameState / 4; ++i) words[i] = pattern;
        PlayThousandFrames();
    }
}

TEST_F(DamagedSaveTest, HugeAndNegativeIndicesInAnOtherwiseSaneGame)
{
    struct Case {
        const char* name;
        void (*damage)(GameState&);
    };
    const Case cases[] = {
        {"reel targets", [](GameState& s) {
             s.slotState = 3;
             s.reelTarget[0] = std::numeric_limits<int>::max();
             s.reelTarget[1] = std::numeric_limits<int>::min();
             s.reelTarget[2] = -7;
             s.slotPresentation = 4;
             s.slotStage = 2;
         }},
        {"presentation and stage", [](GameState& s) {
             s.slotState = 3;
             s.slotPresentation = 99;
             s.slotStage = -99;
         }},
        {"slot class", [](GameState& s) {
             s.slotState = 4;
             s.slotClass = 1000;
         }},
        {"slot state", [](GameState& s) { s.slotState = 12345; }},
        {"medal states and levels", [](GameState& s) {
             for (int i = 0; i < kMedalSlots; ++i) {
                 // Odd slots get negative states and even ones multiples of 1000, while the levels
                 // run from -3 to 3.
                 s.medalState[i] = i % 2 ? -i : i * 1000;
                 s.medalLevel[i] = i % 7 - 3;
             }
         }},
        {"NaN positions among sane medals", [](GameState& s) {
             for (int i = 0; i < kMedalSlots; ++i) {
                 s.medalState[i] = 1 + i % 7;
                 s.medalLevel[i] = 1 + i % 5;
                 // X is a number in even slots and Z in every third, so only each sixth slot is
                 // wholly sane: slot 6 lies at X 236 and Z 748. Sane and damaged medals thus lie
                 // mixed together, where a push could spread a NaN.
                 s.medalX[i] = i % 2 ? std::nanf("") : 200.0f + static_cast<float>(i % 40) * 6;
                 s.medalY[i] = -300;
                 s.medalZ[i] = i % 3 ? std::nanf("") : 700.0f + static_cast<float>(i % 25) * 8;
             }
         }},
        {"NaN pusher and aim among sane medals", [](GameState& s) {
             // Every medal placed here has real numbers, so a NaN that turns up in one must have
             // come from the pusher or the aim.
             for (int i = 0; i < kMedalSlots; i += 3) {
                 s.medalState[i] = 3 + i % 4;
                 s.medalLevel[i] = 1 + i % 5;
                 s.medalX[i] = 200.0f + static_cast<float>(i % 40) * 6;
                 s.medalY[i] = -300;
                 s.medalZ[i] = 650.0f + static_cast<float>(i % 25) * 8;
             }
             s.pusherPosition = std::nanf("");
             s.aimOffset = std::nanf("");
         }},
        {"roulette", [](GameState& s) {
             s.slotState = 14;
             s.ballState = 4;
             // At this size a float cannot register a change of 0.5 or even 360, so a loop that
             // took off one turn at a time would never end.
             s.discAngle = 1e30f;
             s.ballOrbitAngle = std::nan("");
         }},
        {"lottery range", [](GameState& s) {
             s.slotState = 1;
             s.lotteryRange = std::numeric_limits<int>::min();
         }},
        {"rising ball slot", [](GameState& s) {
             s.slotState = 10;
             s.liftHeight = std::numeric_limits<int>::min();
         }},
        {"fever", [](GameState& s) {
             s.slotState = 19;
             s.feverPhase = 8;
             // The payout multiplies the count by five and by the multiplier plus one, so with
             // both at the top even the addition would overflow.
             s.feverMultiplier = std::numeric_limits<int>::max();
             s.feverCount = std::numeric_limits<int>::max();
         }},
        {"counters at the top", [](GameState& s) {
             // One more medal would overflow any of these counters, and the credit must be back
             // within 99999 after the very first frame.
             s.credit = std::numeric_limits<int>::max();
             s.stock = std::numeric_limits<int>::max();
             s.payoutQueue = std::numeric_limits<int>::max();
             s.jackpotToCount = std::numeric_limits<int>::max();
             s.slotState = 17;
             s.boardPosition = std::numeric_limits<int>::min();
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        // The sane values are set before the damage, so a case can still overwrite them, as the
        // last one does with the credit.
        S.credit = 500;
        S.lotteryRange = 300;
        c.damage(gameState);
        SCOPED_TRACE(c.name);
        PlayThousandFrames();
    }
}

}  // namespace
