// Tests of the bonus sequences: ball lift, jackpot mode with the roulette,
// and the fever game.
#include "game/rules/bonus.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/rules/slot.h"
#include "game/rules/outside.h"
#include "game/rules/table.h"
#include "tests/game/game_fixture.h"

namespace {

using test::GameTest;

using BonusTest = GameTest;

// ---- Ball lift --------------------------------------------------------------

TEST_F(BonusTest, BallLiftRetreatsThePusherRaisesABallAndHandsItToTheTable)
{
    // The run starts at 40 and has to bring the pusher to 94 or beyond before the lift starts.
    // StepTable moves the pusher and StepSlotMachine watches it, so both run each frame.
    S.pusherPosition = 40;
    S.pusherMode = 0;
    S.slotState = kSlotPusherRetreat;
    S.medalState[0] = kMedalBehindPusher;   // slot 0 busy: the ball takes slot 1
    S.medalLevel[0] = 3;
    S.medalX[0] = 200;
    S.medalZ[0] = 700;
    S.medalY[0] = -200;
    int frames = 0;
    // The limit of 200 frames turns a retreat that never ends into a failed assertion below
    // instead of a hung test.
    while (S.slotState != kSlotLiftRising && frames < 200) {
        NextFrameKeys();
        StepTable();
        StepSlotMachine();
        ++frames;
    }
    ASSERT_EQ(S.slotState, kSlotLiftRising);
    EXPECT_GE(S.pusherPosition, 94);
    EXPECT_EQ(S.liftHeight, 2);

    // Nine calls take the lift from 2 to 20, and the tenth finds it at the top and places the
    // ball, which makes 10.
    int lift = 0;
    while (S.slotState == kSlotLiftRising) {
        StepSlotMachine();
        ++lift;
    }
    EXPECT_EQ(lift, 10);   // 2 .. 20 in steps of 2, then the ball appears
    EXPECT_EQ(S.slotState, kSlotBallRising);
    EXPECT_EQ(S.medalState[1], kMedalBallRising);
    EXPECT_EQ(S.medalIsBall[1], 1);
    EXPECT_EQ(S.medalY[1], -250);   // placed at -252 and raised once in the same frame

    // From -250 to -188 is 62 units, or 31 calls at 2 each; one more call ends the rise, which
    // makes 32.
    int rise = 0;
    while (S.slotState == kSlotBallRising) {
        StepSlotMachine();
        ++rise;
    }
    EXPECT_EQ(rise, 32);
    EXPECT_EQ(S.slotState, kSlotIdle);
    EXPECT_EQ(S.pusherMode, 0);
    EXPECT_EQ(S.medalState[1], kMedalBehindPusher);
    EXPECT_EQ(S.medalY[1], -188);
}

TEST_F(BonusTest, BallLiftWithAFullTableCompletesWithoutABall)
{
    // With every slot taken there is no room for a ball. A lift height of 20 puts the lift at its
    // top, so a single step reaches the point where the ball would be placed. The sequence must
    // still give the pusher back, or the game would stay stuck in the lift.
    for (int i = 0; i < kMedalSlots; ++i) S.medalState[i] = kMedalBehindPusher;
    S.slotState = kSlotLiftRising;
    S.liftHeight = 20;
    S.pusherMode = 2;
    StepSlotMachine();
    EXPECT_EQ(S.slotState, kSlotIdle);
    EXPECT_EQ(S.pusherMode, 0);
    for (int i = 0; i < kMedalSlots; ++i) ASSERT_EQ(S.medalIsBall[i], 0);
}

TEST_F(BonusTest, RisingBallIsFoundAgainAfterARestart)
{
    // Saved mid-rise: the working slot number is gone, the ball is in slot 7.
    S.slotState = kSlotBallRising;
    S.pusherMode = 2;
    // Slot 0 holds an ordinary medal, and riseSlot is set to 0 below, so a step that trusted the
    // stale number would raise this medal. Its height is checked at the end for that reason.
    S.medalState[0] = kMedalBehindPusher;
    S.medalY[0] = -200;
    S.medalState[7] = kMedalBallRising;
    S.medalIsBall[7] = 1;
    S.medalLevel[7] = 5;
    S.medalY[7] = -200;
    S.medalX[7] = 320;
    S.medalZ[7] = 710;
    gameWork.riseSlot = 0;
    // The ball has 12 units to go from -200 to -188: six calls at 2 each, and a seventh that ends
    // the rise.
    for (int i = 0; i < 7; ++i) StepSlotMachine();
    EXPECT_EQ(S.slotState, kSlotIdle);
    EXPECT_EQ(S.medalState[7], kMedalBehindPusher);
    EXPECT_EQ(S.medalY[0], -200);

    SetUp();   // and with no ball at all, the lift simply ends
    S.slotState = kSlotBallRising;
    S.pusherMode = 2;
    StepSlotMachine();
    EXPECT_EQ(S.slotState, kSlotIdle);
    EXPECT_EQ(S.pusherMode, 0);
}

// ---- Roulette ---------------------------------------------------------------

TEST(RoulettePocketTest, PocketsLieEvery22Point5DegreesFrom11Point5)
{
    // This test does not use the game fixture, so it clears the state itself.
    std::memset(&gameState, 0, sizeof gameState);
    for (int n = 0; n < 16; ++n) {
        // Pocket 0 lies at 11.5, pocket 7 at 169 and pocket 15 at 349. All these angles are
        // multiples of 0.5, which a float holds exactly, so the pocket test can ask for an exact
        // match. Half a degree further, one frame's turn of the disc, there must be no pocket.
        gameState.discAngle = 11.5f + 22.5f * n;
        EXPECT_EQ(DiscPocketUnderBall(), n);
        gameState.discAngle += 0.5f;
        EXPECT_EQ(DiscPocketUnderBall(), -1);
    }
    gameState.discAngle = 0;
    EXPECT_EQ(DiscPocketUnderBall(), -1);
    // The two jackpot pockets, 7 and 15, lie 180 degrees apart.
    const int wins[16] = {50, 100, 200, 50, 100, 200, 50, kJackpotPocket,
                          50, 200, 100, 50, 200, 100, 50, kJackpotPocket};
    for (int n = 0; n < 16; ++n) EXPECT_EQ(RoulettePocketWin(n), wins[n]);
}

TEST_F(BonusTest, RouletteBallRollsInSettlesAtTheFrontIsCaughtAndLeaves)
{
    S.ballState = 1;
    S.discAngle = 100;
    int frames = 0;
    // State 3 means the ball has settled and waits for a pocket, state 4 that a pocket has caught
    // it. A ball that settles right over a pocket goes straight to 4, so the loop has to accept
    // both.
    while (S.ballState != 3 && frames < 3000) {
        NextFrameKeys();
        StepRouletteBall();
        TurnRouletteDisc();
        ++frames;
        if (S.ballState == 4) break;   // settled with a pocket already under it
    }
    ASSERT_TRUE(S.ballState == 3 || S.ballState == 4);
    EXPECT_EQ(S.ballOrbitAngle, 270);
    EXPECT_LT(S.ballRadius, 112.1f);
    // The ball sinks from -35 by 0.025 in each of 600 steps, to -50. The tolerance takes up the
    // rounding of that many float additions.
    EXPECT_NEAR(S.ballY, -35 - 0.025 * 600, 0.05);

    while (S.ballState == 3) {   // the disc creeps 0.5 a frame to the next pocket
        const float before = S.discAngle;
        TurnRouletteDisc();
        // The advance is checked only while the ball still waits; the call that catches it is left
        // out.
        if (S.ballState == 3) {
            EXPECT_FLOAT_EQ(S.discAngle - before, 0.5f);
        }
    }
    EXPECT_EQ(S.ballState, 4);
    const int pocket = DiscPocketUnderBall();
    EXPECT_GE(pocket, 0);
    const float stopped = S.discAngle;
    // The departure is timed on the test clock, so the time is noted before the first frame of the
    // wait.
    const int32_t caughtAt = test::g_now;
    while (S.ballState != 0) {
        NextFrameKeys();
        // The ball steps before the disc turns. In the frame the ball leaves, the disc is
        // therefore already free and makes one turn of 0.5, as the last check expects.
        StepRouletteBall();
        TurnRouletteDisc();
        if (S.ballState != 0) {
            EXPECT_EQ(S.discAngle, stopped);   // held until the ball has left
        }
    }
    EXPECT_EQ(S.ballY, -1000);
    EXPECT_GE(test::g_now - caughtAt, 3000);
    // The upper bound allows twelve frames of 50 ms beyond the 3000 ms wait.
    EXPECT_LE(test::g_now - caughtAt, 3000 + 50 * 12);
    EXPECT_FLOAT_EQ(S.discAngle, stopped + 0.5f);   // turning again in the frame the ball left
}

TEST_F(BonusTest, ALeavingBallResumedFromASaveWaitsItsDepartureOnTheNewClock)
{
    // Saved while the ball leaves, on a clock far from the new run's (both ways
    // round the 31-bit range): the wait lasts 3000 ms from the first frame.
    for (const int32_t savedAt : {5, 0x7FFFFF00, 2000000000}) {
        SetUp();
        S.ballState = -1;
        // Against a clock of 40000, a saved time of 5 would look long expired and the two large
        // ones would lie far in the future. Using any of them as it stands would end the wait at
        // once or stretch it far too long.
        S.ballLeaveTime = savedAt;
        S.ballRadius = 89;
        test::g_now = 40000;
        EnterPlay();
        int frames = 0;
        while (S.ballState != 0 && frames < 1000) {
            PlayFrame();
            ++frames;
        }
        EXPECT_EQ(frames, 1 + 60) << "saved at " << savedAt;   // the time taken again, then 3000 ms
    }
}

TEST_F(BonusTest, F1ResetsTheRollingBallsOrbit)
{
    S.ballState = 2;
    S.ballRadius = 150;
    S.ballSpeed = 4;
    // Starting at 200 with a speed of 4 shows that the key puts the angle at exactly 0, with no
    // movement added in the same step.
    S.ballOrbitAngle = 200;
    Hold(kVkF1);
    NextFrameKeys();
    StepRouletteBall();
    EXPECT_EQ(S.ballOrbitAngle, 0);
}

// ---- Jackpot mode -----------------------------------------------------------

TEST_F(BonusTest, JackpotCountUpMovesThreeAFrameUntil200RemainThenOne)
{
    S.slotState = kSlotFinalBonus;
    S.jackpotToCount = 2000;
    int frames = 0;
    // From 2000 down to 200 is 1800, which takes 600 calls at 3 each. The next call finds 200 left
    // and moves only one.
    while (S.jackpotToCount > 200) {
        CountUpJackpot();
        ++frames;
    }
    EXPECT_EQ(frames, 600);
    EXPECT_EQ(S.jackpotToCount, 200);
    CountUpJackpot();
    EXPECT_EQ(S.jackpotToCount, 199);
    EXPECT_EQ(S.jackpotCounted, 1801);

    // With 500 left the step is three, which would give 10001, so the count has to stop at its
    // limit of 9999.
    S.jackpotCounted = 9998;
    S.jackpotToCount = 500;
    CountUpJackpot();
    EXPECT_EQ(S.jackpotCounted, 9999);
}

TEST_F(BonusTest, OnlyTheFirstJackpotPocketOfAModePaysThePool)
{
    S.slotState = kSlotRoulette;
    S.jackpotPool = 1234;
    S.ballStock = 2;
    struct Roll {
        int pocket;
        int toCount;
        int pool;
    };
    // Pocket 7 moves the whole pool of 1234 into the count. Pocket 15 is a jackpot pocket too, but
    // adds nothing because the pool was already taken. Pocket 2 adds its plain 200, giving 1434.
    const Roll rolls[] = {{7, 1234, 0}, {15, 1234, 0}, {2, 1434, 0}};
    for (const Roll& roll : rolls) {
        S.slotState = kSlotRoulette;
        S.ballState = 4;
        S.discAngle = 11.5f + 22.5f * roll.pocket;
        StepSlotMachine();
        EXPECT_EQ(S.jackpotToCount, roll.toCount) << roll.pocket;
        EXPECT_EQ(S.jackpotPool, roll.pool);
        S.ballStock = 1;
    }
    EXPECT_EQ(S.jackpotTaken, 1);
}

TEST_F(BonusTest, JackpotModeRollsOneBallPerStockAndPaysTheWinsAndTheClosing500)
{
    // An empty stock still rolls one ball, which takes the stock down to -1 on the way; the mode
    // must end with it back at 0.
    for (const int balls : {0, 1, 3}) {
        SetUp();
        S.credit = 100;
        S.ballStock = balls;
        S.jackpotPool = 700;
        S.boardPosition = -2560;
        S.slotState = kSlotCameraToRoulette;
        S.pusherPosition = 50;
        // Drive the mode frame by frame; payouts leave the queue as medals.
        int frames = 0;
        int64_t queued = 0;   // medals queued: the queue plus what has left it
        int lowestStock = balls;
        while (S.slotState != kSlotIdle && frames < 20000) {
            // Medals leave the queue while new ones are added, so the queue alone would hide some.
            // A medal paid out moves from one term to the other and leaves the sum as it was; only
            // newly queued medals raise it.
            const int64_t before = S.payoutQueue + gameWork.stats.payoutMedals;
            PlayFrame();
            ++frames;
            lowestStock = std::min(lowestStock, S.ballStock);
            queued += S.payoutQueue + gameWork.stats.payoutMedals - before;
            if (S.slotState >= 12 && S.slotState <= 17) {
                EXPECT_EQ(S.pusherMode, 2);
            }
        }
        SCOPED_TRACE(testing::Message() << balls << " balls");
        ASSERT_EQ(S.slotState, kSlotIdle);
        const int rolled = std::max(balls, 1);
        EXPECT_EQ(gameWork.stats.rouletteBalls, rolled);
        EXPECT_EQ(lowestStock, balls - rolled);
        EXPECT_EQ(S.ballStock, balls == 0 ? 0 : 1);
        EXPECT_EQ(S.boardPosition, 0);
        EXPECT_EQ(S.cameraLift, 0);
        EXPECT_EQ(S.cameraAdvance, 0);
        EXPECT_EQ(gameWork.stats.jackpotModePaid, queued);
        // The closing 500 is certain, and the lowest plain pocket pays 50. A repeated jackpot
        // pocket pays nothing, but the first one has paid the pool of 700 by then, more than the
        // 150 asked for three balls.
        EXPECT_GE(queued, 500 + 50 * rolled);
        EXPECT_STREQ(gameWork.music, kMusicNormal);
        if (S.jackpotTaken == 1) {
            EXPECT_EQ(S.jackpotPool, 0);
            EXPECT_GE(S.jackpotAccumulator, 999);   // the pool refills from the feed
        } else {
            EXPECT_EQ(S.jackpotPool, 700);
        }
    }
}

TEST_F(BonusTest, CameraTravels620BackAnd160UpAndHome)
{
    S.slotState = kSlotCameraToRoulette;
    int frames = 0;
    while (S.slotState == kSlotCameraToRoulette) {
        StepSlotMachine();
        ++frames;
    }
    EXPECT_EQ(frames, 63);
    EXPECT_EQ(S.cameraLift, 160);
    EXPECT_EQ(S.cameraAdvance, 620);
    EXPECT_EQ(S.slotState, kSlotBallWait);
    EXPECT_EQ(S.pusherMode, 2);
}

// ---- Fever game -------------------------------------------------------------

bool FeverOver()
{
    // The end is read from the slot state because the phase is 0 both before the game and after
    // it.
    return gameState.slotState != kSlotFever;
}

TEST_F(BonusTest, FeverRunsItsPhasesAndPaysCaughtTimesFiveTimesMultiplier)
{
    S.slotState = kSlotFever;
    S.feverPhase = 0;
    int phaseStart[11] = {};
    int frames = 0;
    int lastPhase = 0;
    while (!FeverOver() && frames < 3000) {
        // The count is forced on every frame of this phase, so the payout does not depend on how
        // many medals were really caught.
        if (S.feverPhase == 5) S.feverCount = 12;   // medals caught meanwhile
        // Space is down for one frame in seven, so the game sees separate presses and not one long
        // hold.
        if (S.feverPhase == 8 && frames % 7 == 0) Hold(kVkSpace); else Release(kVkSpace);
        PlayFrame();
        ++frames;
        // Only a rise to a new highest phase is recorded, so the return to 0 at the end does not
        // disturb the start frames.
        if (S.feverPhase != lastPhase && S.feverPhase > lastPhase) phaseStart[S.feverPhase] = frames;
        lastPhase = std::max(lastPhase, S.feverPhase);
    }
    ASSERT_TRUE(FeverOver());
    EXPECT_EQ(S.slotState, kSlotPayingOut);
    EXPECT_EQ(S.feverPhase, 0);
    EXPECT_EQ(gameWork.stats.feverPaid, (S.feverMultiplier + 1) * 12 * 5);
    EXPECT_STREQ(gameWork.music, kMusicNormal);
    // The frame that enters phase 5 already does its first step, so it is counted in by the 1.
    EXPECT_EQ(phaseStart[6] - phaseStart[5] + 1, 750);   // the fever time: 6000 in steps of 8
}

TEST_F(BonusTest, FeverPayoutForTwelveAtIndexTwoIs180)
{
    S.slotState = kSlotFever;
    S.feverPhase = 10;
    // The timer is set so that the very next step pays: (2 + 1) * 12 * 5 = 180.
    S.feverTimer = 51;
    S.feverCount = 12;
    S.feverMultiplier = 2;
    StepSlotMachine();
    EXPECT_EQ(S.payoutQueue, 180);
    EXPECT_EQ(S.slotState, kSlotPayingOut);
}

TEST_F(BonusTest, FeverMultiplierWrapsPastFour)
{
    S.slotState = kSlotFever;
    S.feverPhase = 8;
    for (int i = 0; i < 500; ++i) {
        const int before = S.feverMultiplier;
        StepSlotMachine();
        const int after = S.feverMultiplier;
        ASSERT_GE(after, 0);
        ASSERT_LE(after, 4);
        // Going past 4 lands on 0 whatever the step, which is not a remainder: from 4 a step of
        // two gives 0, where 6 modulo 5 would give 1. A change from 4 to 1 therefore fails.
        const bool stepOne = after == before + 1 || (after == 0 && before + 1 > 4);
        const bool stepTwo = after == before + 2 || (after == 0 && before + 2 > 4);
        ASSERT_TRUE(stepOne || stepTwo) << before << " -> " << after;
    }
}

TEST_F(BonusTest, FeverCurtainsOpenAndCloseAndTheTitleFades)
{
    S.slotState = kSlotFever;
    S.feverPhase = 0;
    StepSlotMachine();
    EXPECT_EQ(S.feverWidthA, 16);
    int frames = 0;
    while (S.feverPhase < 4) {
        StepSlotMachine();
        ++frames;
        ASSERT_LE(S.feverWidthA, 512);
        ASSERT_LE(S.feverWidthB, 512);
    }
    EXPECT_EQ(S.feverWidthA, 255);
    while (S.feverPhase == 4) StepSlotMachine();
    EXPECT_EQ(S.feverWidthA, 250);   // the frame that enters the fever time fades first
    // The count starts at 1 for the fade already done, from 255 to 250. Fifty more steps of 5
    // reach 0, which makes 51.
    int fade = 1;
    while (S.feverWidthA > 0) {
        StepSlotMachine();
        ++fade;
    }
    EXPECT_EQ(fade, 51);
}

}  // namespace
