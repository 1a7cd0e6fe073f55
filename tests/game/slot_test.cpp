// Tests of the slot machine: lottery, reel-stop presentations, results, the
// board track, payouts and the test keys.
#include "game/rules/slot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "game/rules/outside.h"
#include "game/rules/table.h"
#include "tests/game/game_fixture.h"

namespace {

using test::GameTest;

// Fixture for tests that write a chosen situation straight into the game state and then step the
// slot, instead of playing up to it. StartStop enters at the stopping of the reels and RunToResult
// carries it to the result. Tests with a table of cases call SetUp again for each row, so that no
// row sees what the last one left.
class SlotTest : public GameTest {
protected:
    // One frame of the slot alone (keys and clock advance too).
    void Step()
    {
        // The keys move on before the rules run, so a key held or released by a test just before
        // Step counts in that very frame.
        NextFrameKeys();
        StepSlotMachine();
    }
    // Starts the stop sequence of a spin with the given targets.
    void StartStop(int presentation, int slotClass, int t0, int t1, int t2, int fake = 0)
    {
        // Lottery and spin-up are skipped, so the class and the targets need not match a draw. One
        // test stops class 5 on symbol 0, though its own symbol is 10.
        S.slotState = kSlotStopping;
        S.slotPresentation = presentation;
        S.slotClass = slotClass;
        S.reelTarget[0] = t0;
        S.reelTarget[1] = t1;
        S.reelTarget[2] = t2;
        // slotAux has two uses. For a line shift it is the false symbol, while a press challenge
        // overwrites it with the clock reading at which its time began.
        S.slotAux = fake;
        S.slotStage = S.slotCounter = S.slotTickCounter = 0;
        S.reelAngle[0] = S.reelAngle[1] = S.reelAngle[2] = 0;
    }
    // Runs the stop sequence to the result; returns the frames it took.
    int RunToResult(int limit = 3000)
    {
        int frames = 0;
        // The limit ends the run if the reels never settle. The slot is then still in
        // kSlotStopping and the returned count equals the limit.
        while (S.slotState == kSlotStopping && frames < limit) {
            Step();
            ++frames;
            // Angles must stay above -360 and at most 0 in every frame. -360 would show the same
            // symbol as 0 but fail the exact comparisons with ReelMarkAngle.
            for (const float angle : S.reelAngle) {
                EXPECT_GT(angle, -360.0f);
                EXPECT_LE(angle, 0.0f);
            }
        }
        return frames;
    }
};

TEST(SlotClassTest, DrawsFallIntoTheirClassesAnd160AndAboveLose)
{
    struct Case {
        int draw;
        int slotClass;
    };
    // Both ends of every class are listed, so a bound shifted by one shows up: 5 is still class 0
    // and 6 is already class 1. Class 7 is the narrowest, with just 91 and 92.
    const Case cases[] = {
        {0, 0}, {5, 0}, {6, 1}, {25, 1}, {26, 2}, {45, 2}, {46, 3}, {60, 3}, {61, 4}, {70, 4},
        {71, 5}, {80, 5}, {81, 6}, {90, 6}, {91, 7}, {92, 7}, {93, 8}, {100, 8}, {101, 9}, {105, 9},
        {106, 10}, {120, 10}, {121, 11}, {140, 11}, {141, 12}, {143, 12}, {144, 13}, {150, 13},
        {151, 14}, {159, 14}, {160, -1}, {161, -1}, {500, -1}, {-1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotClassOfDraw(c.draw), c.slotClass) << c.draw;
    // Past class 0 the symbols run backwards: class k shows 15 - k, so class 1 shows 14 and class
    // 14 shows 1.
    const int symbols[15] = {0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int k = 0; k < 15; ++k) EXPECT_EQ(ClassSymbol(k), symbols[k]);
}

TEST_F(SlotTest, LotteryChoosesTargetsAndPresentationsConsistentWithTheDraw)
{
    // Indexed by slotPresentationRoll. The line shift stands last because some classes may not
    // roll a 4.
    const int presentationOfRoll[5] = {kPresentPlain, kPresentReach, kPresentRevival, kPresentChallenge,
                                       kPresentLineShift};
    std::set<int> classesSeen, presentationsSeen;
    for (int spin = 0; spin < 3000; ++spin) {
        // The two ranges give the test plenty of both outcomes. Up to 160 a single draw, 160
        // itself, loses; up to 500 most draws do.
        S.lotteryRange = spin % 2 ? 500 : 160;
        S.slotState = kSlotLottery;
        Step();
        ASSERT_EQ(S.slotState, kSlotSpinUp);
        ASSERT_GE(S.slotDraw, 0);
        ASSERT_LE(S.slotDraw, S.lotteryRange);
        const int* t = S.reelTarget;
        classesSeen.insert(S.slotClass);
        presentationsSeen.insert(S.slotPresentation);
        if (S.slotDraw < 160) {
            ASSERT_EQ(S.slotClass, SlotClassOfDraw(S.slotDraw));
            const int symbol = ClassSymbol(S.slotClass);
            ASSERT_TRUE(t[0] == symbol && t[1] == symbol && t[2] == symbol);
            // Classes 0, 2, 4, 6 and 8 may roll 0 to 4 and so get the line shift. The other
            // winning classes stop at 3.
            const bool fiveWay = S.slotClass <= 8 && S.slotClass % 2 == 0;
            ASSERT_LE(S.slotPresentationRoll, fiveWay ? 4 : 3);
            ASSERT_EQ(S.slotPresentation, presentationOfRoll[S.slotPresentationRoll]);
            if (S.slotPresentation == kPresentLineShift) {
                // The false symbol must differ from the real one, or the shift would have nothing
                // to show, and it must be one of the symbols 0 to 14.
                ASSERT_NE(S.slotAux, t[0]);
                ASSERT_GE(S.slotAux, 0);
                ASSERT_LE(S.slotAux, 14);
            }
            continue;
        }
        ASSERT_EQ(S.slotClass, -1);
        switch (S.slotPresentation) {
        case kPresentReach:   // reels 1 and 3 agree, the middle one ends one past
            ASSERT_EQ(t[1], t[0] + 1);
            ASSERT_EQ(t[2], t[0]);
            ASSERT_LE(t[1], 14);
            break;
        // The reverse of a reach: the middle reel stops one short of the outer two, which agree.
        case kPresentRevival:
            ASSERT_EQ(t[0], t[1] + 1);
            ASSERT_EQ(t[2], t[0]);
            break;
        case kPresentPlain:
            // With the first reel at 10 or less, the third, 1 to 4 further on, stays within 14. It
            // also never equals the first, so a plain loss cannot look like a reach.
            ASSERT_LE(t[0], 10);
            ASSERT_LE(t[1], 14);
            ASSERT_GE(t[2], t[0] + 1);
            ASSERT_LE(t[2], t[0] + 4);
            break;
        // A losing draw may not be shown as a press challenge or a line shift.
        default:
            FAIL() << "a loss shows presentation " << S.slotPresentation;
        }
    }
    // Fifteen winning classes and -1 for a loss make 16.
    EXPECT_EQ(classesSeen.size(), 16u);
    EXPECT_EQ(presentationsSeen.size(), 5u);
}

TEST_F(SlotTest, SpinStartsOnlyWithStockAndAnEmptyPayoutQueue)
{
    S.lotteryRange = 500;
    S.stock = 2;
    // Stock is there, but three medals are still owed, and that alone must hold the spin back.
    S.payoutQueue = 3;
    Step();
    EXPECT_EQ(S.slotState, kSlotIdle);
    S.payoutQueue = 0;
    Step();
    EXPECT_EQ(S.slotState, kSlotSpinUp);   // the lottery ran in the same frame
    EXPECT_EQ(S.stock, 1);

    S.slotState = kSlotPayingOut;   // the first spin's win being paid out
    S.payoutQueue = 12;
    // Step does not release medals, so the 12 stay owed and the state must not change however many
    // frames pass.
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(S.slotState, kSlotPayingOut);
    EXPECT_EQ(S.stock, 1);
    S.payoutQueue = 0;
    // Leaving the payout takes a frame of its own. The stock is still 1 here and is spent in the
    // next frame, when the new spin starts.
    Step();
    EXPECT_EQ(S.slotState, kSlotIdle);
    EXPECT_EQ(S.stock, 1);
    Step();
    EXPECT_EQ(S.slotState, kSlotSpinUp);
    EXPECT_EQ(S.stock, 0);
}

TEST_F(SlotTest, EveryPresentationStopsTheReelsExactlyOnTheirMarks)
{
    struct Case {
        int presentation;
        int slotClass;
        int t0, t1, t2;
        // Matters to the line-shift rows, where it differs from the target: 3 against 11, and 0
        // against 1.
        int fake;
        bool pressSpace;
        // True presses Space on every even frame and lets go on the odd ones, so that each press
        // is a new one.
        int wantClass;
        int wantMiddle;   // the middle reel's final symbol
    };
    const Case cases[] = {
        {kPresentPlain, 5, 10, 10, 10, 0, false, 5, 10},
        {kPresentPlain, -1, 3, 9, 6, 0, false, -1, 9},
        {kPresentReach, 1, 14, 14, 14, 0, false, 1, 14},
        {kPresentReach, -1, 13, 14, 13, 0, false, -1, 14},
        {kPresentRevival, 0, 0, 0, 0, 0, false, 0, 0},
        {kPresentRevival, 2, 13, 13, 13, 0, false, 2, 13},
        {kPresentRevival, -1, 1, 0, 1, 0, false, -1, 0},
        {kPresentRevival, 1, 14, 14, 14, 0, false, 1, 14},    // one past 14 is angle 0
        {kPresentLineShift, 4, 11, 11, 11, 3, false, 4, 11},
        {kPresentLineShift, 14, 1, 1, 1, 0, false, 14, 1},
        {kPresentChallenge, 6, 9, 9, 9, 0, true, 6, 9},       // pressed enough: won
        {kPresentChallenge, 6, 9, 9, 9, 0, false, -1, 8},     // timed out: one short
        {kPresentChallenge, 0, 0, 0, 0, 0, false, -1, 14},    // one short of 0 is 14
        {kPresentChallenge, 0, 0, 0, 0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        StartStop(c.presentation, c.slotClass, c.t0, c.t1, c.t2, c.fake);
        int frames = 0;
        while (S.slotState == kSlotStopping && frames < 3000) {
            if (c.pressSpace && frames % 2 == 0) Hold(kVkSpace); else Release(kVkSpace);
            // The number drawn can be as high as 45, so it is overwritten for as long as stage -1
            // lasts, before the presses are counted.
            if (S.slotStage == -1) S.challengeNeeded = 10;   // within reach of a press every other frame
            Step();
            ++frames;
        }
        SCOPED_TRACE(testing::Message() << "presentation " << c.presentation << " class " << c.slotClass);
        ASSERT_EQ(S.slotState, kSlotResult);
        // A challenge that times out turns the win into a loss: the class becomes -1 and the
        // middle reel ends one symbol short, 8 instead of 9.
        EXPECT_EQ(S.slotClass, c.wantClass);
        // Compared without tolerance: a reel has to be set onto its mark, not merely come near it.
        EXPECT_EQ(S.reelAngle[0], ReelMarkAngle(c.t0));
        EXPECT_EQ(S.reelAngle[1], ReelMarkAngle(c.wantMiddle));
        EXPECT_EQ(S.reelAngle[2], ReelMarkAngle(c.t2));
        EXPECT_EQ(gameWork.challengeImageShown, 0);
    }
}

TEST_F(SlotTest, PlainStopTakesFiftyFramesPerReelAtLeast)
{
    StartStop(kPresentPlain, 5, 0, 0, 0);
    const int frames = RunToResult();
    // Each stage waits 50 frames, then for its reel to come round to the mark.
    EXPECT_GE(frames, 200);
    // The ceiling is 338 frames: four waits of 50, and 138 more for the reels to come round.
    EXPECT_LE(frames, 200 + 60 + 45 + 30 + 3);
}

TEST_F(SlotTest, RevivalWinShowsTheMiddleReelOnePastBeforeLandingOnTheLine)
{
    StartStop(kPresentRevival, 3, 12, 12, 12);
    bool sawOnePast = false;
    while (S.slotState == kSlotStopping) {
        // Looked at before the step, so the angle left by the previous frame is seen before the
        // reel moves on. For class 3 the line is symbol 12 and one past it is 13.
        if (S.slotStage == 3) sawOnePast |= S.reelAngle[1] == ReelMarkAngle(13);
        Step();
    }
    EXPECT_TRUE(sawOnePast);
    EXPECT_EQ(S.reelAngle[1], ReelMarkAngle(12));
}

TEST_F(SlotTest, PressChallengeWindowStartsWhenTheMiddleReelFirstStops)
{
    StartStop(kPresentChallenge, 6, 9, 9, 9);
    while (S.slotStage != -1) Step();
    const int32_t start = S.slotAux;
    // The time starts in the same frame in which stage -1 is entered, not when the presses begin
    // to count.
    EXPECT_EQ(start, test::g_now);
    EXPECT_EQ(gameWork.challengeImageShown, 1);
    EXPECT_GE(S.challengeNeeded, 5);
    EXPECT_LE(S.challengeNeeded, 45);
    int frames = 0;
    // Space is never pressed, so the loop ends by the timeout, at stage 4.
    while (S.slotState == kSlotStopping && S.slotStage != 4) {
        Step();
        ++frames;
    }
    EXPECT_EQ(S.slotClass, -1);
    EXPECT_EQ(frames, 100);   // 5000 ms at 50 ms a frame, counted from the reel's stop
}

TEST_F(SlotTest, APressChallengeResumedFromASaveLooksAndLastsAsItWould)
{
    // The same challenge run through, and saved after some frames (in the
    // wait before the presses count, and while they count) then resumed in a
    // new run whose clock reads something else: it shows its picture and times
    // out on the same frame.
    StartStop(kPresentChallenge, 6, 9, 9, 9);
    int start = 0;
    for (; S.slotStage != -1; ++start) Step();
    // Length of the undisturbed run, from the first stopping frame to the result; every resumed
    // run must match it.
    const int whole = start + RunToResult();
    // Counted from the middle reel's stop. All three fall inside the 100 frames the challenge
    // lasts.
    for (const int savedAfter : {start + 10, start + 40, start + 90}) {
        // A clock of 3 is less than the time already used, at least 500 ms, so the saved start
        // cannot simply be compared with it. 0x7FFFFFF0 is 15 below the largest int32_t, less than
        // one 50 ms frame.
        for (const int32_t newClock : {3, 500000, 0x7FFFFFF0}) {
            SetUp();
            StartStop(kPresentChallenge, 6, 9, 9, 9);
            int frames = 0;
            for (; frames < savedAfter; ++frames) Step();
            ASSERT_EQ(gameWork.challengeImageShown, 1);
            ASSERT_TRUE(S.slotStage == -1 || S.slotStage == 3) << S.slotStage;
            const GameState saved = gameState;
            ResetGameWork();                  // a new run: working values gone,
            gameState = saved;
            // The clock has to change before EnterPlay, so that play is entered under the new
            // reading.
            test::g_now = newClock;           // another clock
            EnterPlay();
            PlayFrame();
            EXPECT_EQ(gameWork.challengeImageShown, 1);
            // The 1 is the PlayFrame above, which also moved the challenge on by a frame.
            frames += 1 + RunToResult();
            EXPECT_EQ(frames, whole) << "saved after " << savedAfter << " frames, resumed at " << newClock;
            EXPECT_EQ(S.slotClass, -1);
        }
    }
}

TEST_F(SlotTest, ResultsPayByClass)
{
    struct Case {
        int slotClass;
        int queue;
        float feed;
        int range;      // from 300
        int message;
        int state;
    };
    // Class 13 is not listed because its new range is random; the next test covers it. Class 12
    // takes 120 off the range, 300 to 180, where the others change it by 10 or not at all.
    const Case cases[] = {
        {0, 0, 50, 300, 0, kSlotPayingOut},   {1, 10, 0, 290, 2, kSlotPayingOut},
        {2, 20, 20, 310, 3, kSlotPayingOut},  {3, 30, 0, 290, 2, kSlotPayingOut},
        {4, 40, 20, 310, 3, kSlotPayingOut},  {5, 50, 0, 290, 2, kSlotPayingOut},
        {6, 60, 20, 310, 3, kSlotPayingOut},  {7, 777, 0, 300, 1, kSlotPayingOut},
        {8, 80, 20, 310, 3, kSlotPayingOut},  {9, 90, 0, 290, 2, kSlotPayingOut},
        {10, 0, 0, 300, 0, kSlotPusherRetreat}, {11, 0, 0, 300, 0, kSlotBoardStep},
        {12, 20, 0, 180, 6, kSlotPayingOut},  {-1, 0, 0, 300, 0, kSlotPayingOut},
        {14, 0, 0, 300, 0, kSlotFever},
    };
    for (const Case& c : cases) {
        SetUp();
        S.slotState = kSlotResult;
        S.slotClass = c.slotClass;
        S.lotteryRange = 300;
        Step();
        SCOPED_TRACE(testing::Message() << "class " << c.slotClass);
        EXPECT_EQ(S.payoutQueue, c.queue);
        EXPECT_EQ(S.jackpotAccumulator, c.feed);
        EXPECT_EQ(S.lotteryRange, c.range);
        EXPECT_EQ(S.messageIndex, c.message);
        EXPECT_EQ(S.slotState, c.state);
    }
    // These two lines check what the last row left behind, so class 14 must stay at the end of the
    // table.
    EXPECT_EQ(S.feverPhase, 0);
    EXPECT_STREQ(gameWork.music, kMusicFever);
}

TEST_F(SlotTest, LotteryRangeIsKeptWithin160And500)
{
    struct Case {
        int slotClass;
        int range;
        int want;
    };
    // 165 - 10 = 155 is raised to 160, 250 - 120 = 130 likewise, and 495 + 10 = 505 is cut to 500.
    // A loss changes nothing itself, yet a range already outside the bounds is still brought back.
    const Case cases[] = {{1, 165, 160}, {12, 250, 160}, {2, 495, 500}, {-1, 900, 500}, {-1, 0, 160}};
    for (const Case& c : cases) {
        SetUp();
        S.slotState = kSlotResult;
        S.slotClass = c.slotClass;
        S.lotteryRange = c.range;
        Step();
        EXPECT_EQ(S.lotteryRange, c.want) << c.slotClass << " " << c.range;
    }
    for (int i = 0; i < 200; ++i) {   // the odds shuffle: 150 + 0..250, raised to 160
        // Set again on each pass, since the step before has left the result state.
        S.slotState = kSlotResult;
        S.slotClass = 13;
        Step();
        ASSERT_GE(S.lotteryRange, 160);
        ASSERT_LE(S.lotteryRange, 400);
    }
}

TEST_F(SlotTest, PayingOutEndsWhenTheQueueIsEmpty)
{
    S.slotState = kSlotPayingOut;
    S.messageIndex = 3;
    S.payoutQueue = 1;
    Step();
    EXPECT_EQ(S.slotState, kSlotPayingOut);
    // A queue below zero counts as empty too, and is put back to 0 so that the next payout does
    // not start in debt.
    S.payoutQueue = -4;
    Step();
    EXPECT_EQ(S.slotState, kSlotIdle);
    EXPECT_EQ(S.payoutQueue, 0);
    EXPECT_EQ(S.messageIndex, 0);
}

TEST_F(SlotTest, BoardStepScrollsSixteenFramesAndPaysTheNewSquare)
{
    struct Case {
        int from;
        int prize;
    };
    // The prize belongs to the square arrived at, 256 further on: from 0 the board goes to -256
    // and pays 100. A start at -2304 is the next test's case.
    const Case cases[] = {{0, 100}, {-256, 0}, {-512, 0}, {-768, 80}, {-1024, 0}, {-1280, 300},
                          {-1536, 0}, {-1792, 100}, {-2048, 100}};
    for (const Case& c : cases) {
        SetUp();
        S.boardPosition = c.from;
        S.slotState = kSlotResult;
        S.slotClass = 11;
        int frames = 0;
        // The body runs first because the state is still kSlotResult, and the condition would end
        // a plain while loop at once.
        do {
            Step();
            ++frames;
        } while (S.slotState == kSlotBoardStep);
        EXPECT_EQ(frames, 17) << c.from;   // the result frame and 16 frames of scroll
        EXPECT_EQ(S.boardPosition, c.from - 256);
        EXPECT_EQ(S.payoutQueue, c.prize) << c.from;
        EXPECT_EQ(S.slotState, kSlotPayingOut);
        EXPECT_EQ(S.messageIndex, 1);
    }
}

TEST_F(SlotTest, LastBoardStepStartsJackpotModeInsteadOfPaying)
{
    // One square before the end: -2304 - 256 = -2560, the tenth step from 0.
    S.boardPosition = -2304;
    S.slotState = kSlotResult;
    S.slotClass = 11;
    while (S.slotState == kSlotResult || S.slotState == kSlotBoardStep) Step();
    EXPECT_EQ(S.boardPosition, -2560);
    EXPECT_EQ(S.slotState, kSlotCameraToRoulette);
    EXPECT_EQ(S.payoutQueue, 0);
    EXPECT_STREQ(gameWork.music, kMusicJackpotMode);
}

TEST_F(SlotTest, PayoutReleasesTwoMedalsEveryFourFramesFromAlternateSides)
{
    // An odd number, so the last pair is cut short: the fifth medal comes from the left and
    // nothing follows it.
    S.payoutQueue = 5;
    std::vector<std::pair<int, float>> spawned;   // frame, x
    for (int frame = 0; frame < 16; ++frame) {
        const int before = LiveMedals();
        SpawnPayoutMedals();
        // The slots are searched only if this call added a medal.
        for (int i = 0; i < kMedalSlots && LiveMedals() > before; ++i) {
            // A new payout medal is known by its level of -1 and its height of -91. The table is
            // not stepped here, so nothing else changes them.
            if (S.medalState[i] != 0 && S.medalLevel[i] == -1 && S.medalY[i] == -91) {
                spawned.emplace_back(frame, S.medalX[i]);
                S.medalLevel[i] = 0;   // mark as counted
            }
        }
    }
    // The side counter starts at 1, as after each pair: a medal on the second frame.
    const std::vector<std::pair<int, float>> want = {{1, 160}, {3, 480}, {5, 160}, {7, 480}, {9, 160}};
    EXPECT_EQ(spawned, want);
    EXPECT_EQ(S.payoutQueue, 0);
    EXPECT_EQ(S.medalState[0], kMedalPayoutFromLeft);
    EXPECT_EQ(S.medalState[1], kMedalPayoutFromRight);
    EXPECT_EQ(S.medalZ[1], 889);
}

TEST_F(SlotTest, PayoutWaitsForAFreeSlot)
{
    for (int i = 0; i < kMedalSlots; ++i) S.medalState[i] = kMedalBehindPusher;
    S.payoutQueue = 3;
    for (int frame = 0; frame < 8; ++frame) SpawnPayoutMedals();
    EXPECT_EQ(S.payoutQueue, 3);
    S.medalState[500] = kMedalEmpty;
    // Two medals would be due in four frames, but with one slot free the queue drops by just one,
    // from 3 to 2.
    for (int frame = 0; frame < 4; ++frame) SpawnPayoutMedals();
    EXPECT_EQ(S.payoutQueue, 2);
    // A fresh count begins on the left, as the test above shows, so the frames spent waiting have
    // moved the side on.
    EXPECT_EQ(S.medalState[500], kMedalPayoutFromRight);
}

TEST_F(SlotTest, TestKeysActOnlyWhileTIsHeld)
{
    struct Case {
        int vk;
        void (*check)(const GameState&);
    };
    const Case cases[] = {
        {kVkF1, [](const GameState& s) { EXPECT_EQ(s.payoutQueue, 100); }},
        {kVkF2, [](const GameState& s) { EXPECT_EQ(s.ballStock, 1); }},
        {kVkF3, [](const GameState& s) { EXPECT_EQ(s.boardPosition, -2304); }},
        {kVkF5, [](const GameState& s) {
             EXPECT_EQ(s.jackpotPool, 1000);
             EXPECT_EQ(s.ballStock, 1);
             EXPECT_EQ(s.credit, 1500);
             EXPECT_EQ(s.lotteryRange, 250);
             EXPECT_EQ(s.stock, 0);
             EXPECT_EQ(s.boardPosition, 0);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        // Values other than the defaults, so that F5 putting stock and board back to 0 can be
        // seen.
        S.stock = 3;
        S.boardPosition = -512;
        Hold(c.vk);
        NextFrameKeys();
        GameState before;
        // Copied after the keys have advanced, so any difference found below comes from
        // RunTestKeys.
        std::memcpy(&before, &gameState, sizeof before);
        RunTestKeys();
        EXPECT_EQ(std::memcmp(&before, &gameState, sizeof before), 0) << "without T, vk " << c.vk;
        Hold('T');
        // The key went down before T did. It is let go for a frame and pressed again, so that
        // RunTestKeys sees a new press with T already held.
        Release(c.vk);
        NextFrameKeys();
        Hold(c.vk);
        NextFrameKeys();
        RunTestKeys();
        c.check(gameState);
        NextFrameKeys();   // held on: acts once per press
        const GameState after = gameState;
        RunTestKeys();
        EXPECT_EQ(std::memcmp(&after, &gameState, sizeof after), 0);
    }
}

}  // namespace

