// Tests of the table: pusher, aim, drops and the medal motion rules.
#include "game/rules/table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "game/rules/slot.h"
#include "tests/game/game_fixture.h"
#include "game/record/journal.h"

namespace {

using test::GameTest;

class TableTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        S.credit = 100;
        S.pusherPosition = 50;
        S.pusherMode = 1;
        S.pusherSpeed = 0;
    }
    // One frame of the table alone.
    void Step()
    {
        NextFrameKeys();
        StepTable();
    }
    // Runs until slot i leaves the given state (at most limit frames).
    int StepWhile(int i, int state, int limit = 500)
    {
        int frames = 0;
        while (S.medalState[i] == state && frames < limit) {
            Step();
            ++frames;
        }
        return frames;
    }
    // Holds the pusher still at the back (94), so positions are easy to follow.
    void HoldPusher()
    {
        S.pusherMode = 2;
        S.pusherPosition = 94;
        S.pusherSpeed = 0;
    }
};

TEST_F(TableTest, PusherStrokesBetween15And94)
{
    S.pusherPosition = 15;
    S.pusherMode = 0;
    float low = 1000, high = -1000;
    for (int i = 0; i < 400; ++i) {
        StepTable();
        low = std::min(low, S.pusherPosition);
        high = std::max(high, S.pusherPosition);
        ASSERT_GE(S.pusherSpeed, -2.05f);
        ASSERT_LE(S.pusherSpeed, 2.05f);
    }
    EXPECT_GT(high, 85);
    EXPECT_LE(high, 96.5f);
    EXPECT_LT(low, 20);
    EXPECT_GT(low, 3);

    S.pusherMode = 2;   // held at the back: it drives to 94 and stops
    for (int i = 0; i < 200; ++i) StepTable();
    EXPECT_GE(S.pusherPosition, 94);
    EXPECT_EQ(S.pusherSpeed, 0);
}

TEST_F(TableTest, AimMovesInStepsOf5AndStopsAt90)
{
    Hold(kVkRight);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(S.aimOffset, 15);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(S.aimOffset, 90);
    Hold(kVkLeft);   // both held: they cancel
    Step();
    EXPECT_EQ(S.aimOffset, 90);
    Release(kVkRight);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(S.aimOffset, -90);
}

// The player's keys are read once, where the frame starts: keys that change
// while its rules run (the clock ticking on, a key going down) are the next
// frame's, and the rules' held keys and hold counters agree.
TEST_F(TableTest, AFrameSeesTheKeysOfItsStartAlone)
{
    static int reads;
    reads = 0;
    SetPlayerKeySource([](uint8_t vkState[256]) {
        if (++reads % 2 == 0) vkState[kVkLeft] = kVirtualKeyDown;   // down at every other read
    });
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        const int aim = S.aimOffset;
        test::g_now += 50;
        const FrameInput& input = TakeFrameInput();
        const bool left = frame % 2 == 0;
        EXPECT_EQ(IsRuleKeyDown(kKeyLeft), left);
        for (int tick = 0; tick < 3; ++tick) {
            test::g_now += 7;
            StepTable();   // reads the keys again and again
        }
        EXPECT_EQ(reads, frame);
        EXPECT_EQ(S.aimOffset, left ? aim - 15 : aim);
        EXPECT_EQ(gameWork.keyHoldCounters[kKeyLeft], left ? 1 : 0);
        EXPECT_EQ(GetFrameInput().ruleKeys, input.ruleKeys);
    }
}

TEST_F(TableTest, DropTakesACreditAndEntersTheRailAtTheChosenSide)
{
    struct Case {
        std::vector<int> keys;
        float x;
    };
    const Case cases[] = {{{'Z'}, 160}, {{'X'}, 480}, {{'Z', 'X'}, 160}};
    for (const Case& c : cases) {
        SetUp();
        for (const int key : c.keys) Hold(key);
        NextFrameKeys();
        StepTable();
        EXPECT_EQ(LiveMedals(), 1);
        EXPECT_EQ(S.credit, 99);
        EXPECT_FLOAT_EQ(S.jackpotAccumulator, 0.1f);
        EXPECT_EQ(S.medalState[0], kMedalOnRail);
        EXPECT_EQ(S.medalX[0], c.x + (c.x < 320 ? 10 : -10));   // and the rail already moved it
        Step();   // still held: no second medal
        EXPECT_EQ(LiveMedals(), 1);
    }
}

TEST_F(TableTest, NothingIsDroppedWithoutCreditWhileHeldOrWithAFullTable)
{
    S.credit = 0;
    Hold('Z');
    Step();
    EXPECT_EQ(LiveMedals(), 0);

    SetUp();
    S.pusherMode = 2;
    Hold('Z');
    Step();
    EXPECT_EQ(LiveMedals(), 0);
    EXPECT_EQ(S.credit, 100);

    SetUp();
    for (int i = 0; i < kMedalSlots; ++i) PutMedal(i, kMedalFallingOff, 3, 320, -100, 400);
    Hold('Z');
    NextFrameKeys();
    StepTable();
    EXPECT_EQ(S.credit, 100);   // no free slot: nothing dropped, nothing spent
}

TEST_F(TableTest, HoldingADropsOnTheFirstFrameAndThenEveryFifth)
{
    for (int i = 0; i < 10; ++i) Step();   // a pause first
    Hold('A');
    std::vector<int> dropFrames;
    for (int frame = 0; frame < 21; ++frame) {
        const int before = S.credit;
        Step();
        if (S.credit < before) dropFrames.push_back(frame);
    }
    EXPECT_EQ(dropFrames, (std::vector<int>{0, 5, 10, 15, 20}));
}

TEST_F(TableTest, RailMedalsLandInTheDropWindowOfTheAim)
{
    struct Case {
        float aim;
        float startX;
        float landX;
    };
    const Case cases[] = {{0, 160, 290}, {0, 480, 340}, {-90, 160, 200}, {90, 480, 430}, {90, 160, 380}};
    for (const Case& c : cases) {
        SetUp();
        S.aimOffset = c.aim;
        PutMedal(0, kMedalOnRail, 0, c.startX, -115, 986);
        StepWhile(0, kMedalOnRail);
        EXPECT_EQ(S.medalState[0], kMedalDropping) << c.aim << " " << c.startX;
        EXPECT_EQ(S.medalX[0], c.landX) << c.aim << " " << c.startX;
        EXPECT_TRUE(S.medalLevel[0] == 1 || S.medalLevel[0] == 2);
    }
}

TEST_F(TableTest, PayoutMedalsLandAtTheAimOrAtTheBackWhicheverComesFirst)
{
    // From the left: x grows 9 and z 8 per frame from (160, 889).
    S.aimOffset = -90;   // window from 200: x reaches it first
    PutMedal(0, kMedalPayoutFromLeft, -1, 160, -91, 889);
    Step();
    EXPECT_EQ(S.medalState[0], kMedalPayoutFromLeft);
    Step();
    Step();
    Step();
    Step();   // x = 205
    EXPECT_NE(S.medalState[0], kMedalPayoutFromLeft);
    EXPECT_EQ(S.medalX[0], 205);

    SetUp();
    S.aimOffset = 90;   // window from 380: z reaches 986 first (after 13 steps, x = 277)
    PutMedal(0, kMedalPayoutFromLeft, -1, 160, -91, 889);
    const int frames = StepWhile(0, kMedalPayoutFromLeft);
    EXPECT_EQ(frames, 14);
    EXPECT_EQ(S.medalX[0], 160 + 13 * 9);

    SetUp();
    S.aimOffset = -40;   // from the right: lands once x < 310, after 19 steps; z is first
    PutMedal(0, kMedalPayoutFromRight, -1, 480, -91, 889);
    StepWhile(0, kMedalPayoutFromRight);
    EXPECT_EQ(S.medalX[0], 480 - 13 * 9);

    SetUp();
    S.aimOffset = 40;   // lands once x < 390, after 11 steps
    PutMedal(0, kMedalPayoutFromRight, -1, 480, -91, 889);
    StepWhile(0, kMedalPayoutFromRight);
    EXPECT_EQ(S.medalX[0], 480 - 11 * 9);
}

TEST_F(TableTest, MedalsFallOntoTheStageAndRideItToTheSlope)
{
    HoldPusher();
    PutMedal(0, kMedalDropping, 1, 300, -115, 986);
    PutMedal(1, kMedalDropping, 2, 200, -115, 900);
    StepWhile(0, kMedalDropping);
    EXPECT_EQ(S.medalY[0], -133);
    EXPECT_EQ(S.medalY[1], -127);
    EXPECT_EQ(S.medalState[1], kMedalOnStage);

    // On the stage a medal is clamped to the lane and rides with the pusher.
    PutMedal(2, kMedalOnStage, 1, 100, -133, 990);
    Step();
    EXPECT_EQ(S.medalX[2], 194);
    EXPECT_EQ(S.medalZ[2], 986);
    S.pusherSpeed = -2;   // a stage frame moving forward carries it 2 toward the player
    S.pusherMode = 1;
    S.pusherPosition = 60;
    Step();
    EXPECT_EQ(S.medalZ[2], 984);
    HoldPusher();
    PutMedal(3, kMedalOnStage, 2, 500, -127, 94 + 755);
    Step();
    EXPECT_EQ(S.medalState[3], kMedalOnSlope);
    EXPECT_EQ(S.medalLevel[3], -1);
    EXPECT_EQ(S.medalTilt[3], -37.5f);
    EXPECT_EQ(S.medalX[3], 447);
}

TEST_F(TableTest, PocketsCatchMedalsOnTheirLinesWhileTheirLampsAreOut)
{
    struct Case {
        float x;
        int lamp;   // -1: missed
    };
    const Case cases[] = {
        {320, 1}, {315, 1}, {325, 1}, {231, 0}, {226, 0}, {236, 0}, {406, 2}, {411, 2},
        {194, -1}, {314.5f, -1}, {237, -1}, {412, -1}, {300, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        HoldPusher();
        PutMedal(0, kMedalOnSlope, -1, c.x, -140, 780);
        StepWhile(0, kMedalOnSlope);
        if (c.lamp < 0) {
            EXPECT_EQ(S.medalState[0], kMedalSettling) << c.x;   // down on the table
            EXPECT_EQ(S.stock, 0) << c.x;
            continue;
        }
        EXPECT_EQ(S.medalState[0], kMedalEmpty) << c.x;
        EXPECT_EQ(S.stock, 1) << c.x;
        EXPECT_EQ(S.pocketLit[c.lamp], 1) << c.x;
        EXPECT_EQ(S.feverCount, 1) << c.x;
    }
}

TEST_F(TableTest, PocketLampStaysLitTenFramesAndRefusesMedalsMeanwhile)
{
    HoldPusher();
    S.pocketLit[1] = 1;
    S.pocketTimer[1] = 0;
    PutMedal(0, kMedalOnSlope, -1, 320, -170, 760);
    Step();
    EXPECT_NE(S.medalState[0], kMedalEmpty);   // lit: not caught
    EXPECT_EQ(S.stock, 0);
    int frames = 1;
    while (S.pocketLit[1] == 1) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 11);   // timer 0 .. 10, out on the frame after it exceeds 9
}

TEST_F(TableTest, StockNeverExceedsFourAndFeverCountsOnlyUpToPhaseFive)
{
    S.stock = 4;
    S.feverPhase = 6;
    HoldPusher();
    PutMedal(0, kMedalOnSlope, -1, 320, -170, 760);
    Step();
    EXPECT_EQ(S.medalState[0], kMedalEmpty);
    EXPECT_EQ(S.stock, 4);
    EXPECT_EQ(S.feverCount, 0);
}

TEST_F(TableTest, CaughtMedalLeavesTheTableInTheSameFrame)
{
    // The fall step would take this medal below -178; caught, it must not also land.
    HoldPusher();
    PutMedal(0, kMedalOnSlope, -1, 320, -172, 760);
    Step();
    EXPECT_EQ(S.medalState[0], kMedalEmpty);
    EXPECT_EQ(S.stock, 1);
    EXPECT_EQ(LiveMedals(), 0);
}

TEST_F(TableTest, SlopeMedalsSettleOnTheirLevelsBehindThePusher)
{
    // Medals 35 apart (out of each other's reach), away from the pockets.
    const float xs[] = {195, 250, 285, 345, 380, 440};
    int levels[6] = {};
    for (int round = 0; round < 10; ++round) {
        SetUp();
        HoldPusher();
        SeedRandom(100 + round);
        for (int i = 0; i < 6; ++i) PutMedal(i, kMedalOnSlope, -1, xs[i], -140, 790);
        for (int f = 0; f < 40; ++f) Step();
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(S.medalState[i], kMedalBehindPusher) << i;
            const int level = S.medalLevel[i];
            ASSERT_TRUE(level >= 3 && level <= 5);
            ++levels[level];
            const float rest[6] = {0, 0, 0, -200, -198, -188};
            EXPECT_EQ(S.medalY[i], rest[level]) << i;
            EXPECT_EQ(S.medalZ[i], 94 + 680);
            EXPECT_EQ(S.medalX[i], xs[i]);
        }
    }
    EXPECT_GT(levels[3], 0);
    EXPECT_GT(levels[4], 0);
    EXPECT_GT(levels[5], 0);
}

TEST_F(TableTest, FrontAreaLosesMedalsAtTheSidesAndHoldsTheCorners)
{
    struct Case {
        float x;
        float z;
        int state;   // after one frame
        float wantX;
        float wantZ;
    };
    const Case cases[] = {
        {80, 600, kMedalEmpty, 80, 600},        // left well
        {560, 600, kMedalEmpty, 560, 600},      // right well
        {81, 600, kMedalFrontArea, 81, 600},
        {320, 700, kMedalFrontArea, 320, 678},  // pushed back to the front area's edge
        {320, 525, kMedalFallingOff, 320, 525},
        {100, 560, kMedalFrontArea, 100, 572},  // left corner block
        {520, 560, kMedalFrontArea, 520, 572},  // right corner block
        {130, 560, kMedalFrontArea, 139, 560},  // beside the left block
        {505, 560, kMedalFrontArea, 503, 560},  // beside the right block
        {100, 520, kMedalFallingOff, 100, 572}, // already over the edge
    };
    for (const Case& c : cases) {
        SetUp();
        PutMedal(0, kMedalFrontArea, 3, c.x, -200, c.z);
        const int lost = S.lostCount;
        Step();
        EXPECT_EQ(S.medalState[0], c.state) << c.x << "," << c.z;
        EXPECT_EQ(S.medalX[0], c.wantX) << c.x << "," << c.z;
        EXPECT_EQ(S.medalZ[0], c.wantZ) << c.x << "," << c.z;
        EXPECT_EQ(S.lostCount - lost, c.state == kMedalEmpty ? 1 : 0);
    }
}

TEST_F(TableTest, MedalBehindThePusherIsHeldInTheLane)
{
    HoldPusher();
    PutMedal(0, kMedalBehindPusher, 3, 60, -200, 800);
    PutMedal(1, kMedalBehindPusher, 4, 600, -198, 690);
    Step();
    EXPECT_EQ(S.medalX[0], 194);
    EXPECT_EQ(S.medalZ[0], 774);
    EXPECT_EQ(S.medalX[1], 447);
    EXPECT_EQ(S.medalState[0], kMedalBehindPusher);
    EXPECT_EQ(LiveMedals(), 2);
}

TEST_F(TableTest, MedalFallingOffTheFrontIsWon)
{
    for (const int slotState : {0, 18}) {
        SetUp();
        S.slotState = slotState;
        PutMedal(0, kMedalFallingOff, 3, 320, -200, 520);
        const int frames = StepWhile(0, kMedalFallingOff);
        EXPECT_EQ(frames, 7);   // -200 .. -320 in steps of 20, then off
        EXPECT_EQ(S.credit, 101);
        EXPECT_EQ(S.wonCount, 1);
        EXPECT_FLOAT_EQ(S.jackpotAccumulator, slotState == 18 ? 0.0f : 0.1f);
    }
}

TEST_F(TableTest, BonusBallIsFunnelledToTheCentreAndWonIntoTheStock)
{
    PutMedal(0, kMedalFrontArea, 3, 450, -200, 650, 1);
    Step();
    EXPECT_EQ(S.medalLevel[0], 5);
    EXPECT_EQ(S.medalY[0], -188);
    EXPECT_EQ(S.medalX[0], 650 - 240);
    PutMedal(1, kMedalFrontArea, 5, 200, -188, 600, 1);
    Step();
    EXPECT_EQ(S.medalX[1], 880 - 600);
    PutMedal(2, kMedalFrontArea, 5, 200, -188, 550, 1);
    Step();
    EXPECT_EQ(S.medalX[2], 320);

    PutMedal(3, kMedalFallingOff, 5, 320, -188, 520, 1);
    StepWhile(3, kMedalFallingOff);
    EXPECT_EQ(S.ballStock, 1);
    EXPECT_EQ(S.credit, 100);
}

TEST_F(TableTest, PushMovesOnlyLiveMedalsOfTheSameLevelWithinThirty)
{
    HoldPusher();
    // Slot 0 pushes; slot 1 is 20 away straight ahead (toward the player), slot 2 on another
    // level, slot 3 out of reach, slot 4 empty but in reach.
    PutMedal(0, kMedalBehindPusher, 3, 320, -200, 700);
    PutMedal(1, kMedalBehindPusher, 3, 320, -200, 680);
    PutMedal(2, kMedalBehindPusher, 4, 320, -198, 690);
    PutMedal(3, kMedalBehindPusher, 3, 320, -200, 640);
    PutMedal(4, kMedalEmpty, 3, 330, -200, 700);
    gameWork.currentSlot = 0;
    for (int level = 1; level <= 5; ++level) PushMedals(level);
    // Straight toward the player: theta = -90 degrees, cos ~ 0 so p <= 0 and z moves by 3 sin(theta).
    const double theta = std::atan2(-20.0, 0.0);
    const float p = 3.0f * std::cos(static_cast<float>(theta));
    EXPECT_FLOAT_EQ(S.medalZ[1], static_cast<float>(680 + 3.0 * std::sin(theta)));
    EXPECT_FLOAT_EQ(S.medalX[1], 320 + p);
    EXPECT_EQ(S.medalZ[2], 690);
    EXPECT_EQ(S.medalZ[3], 640);
    EXPECT_EQ(S.medalX[4], 330);

    // An empty slot pushes nothing either.
    gameWork.currentSlot = 4;
    const float before = S.medalX[0];
    for (int level = 1; level <= 5; ++level) PushMedals(level);
    EXPECT_EQ(S.medalX[0], before);
}

TEST_F(TableTest, TableMedalsSpreadAwayFromTheMiddleStrip)
{
    PutMedal(0, kMedalBehindPusher, 3, 340, -200, 700);
    PutMedal(1, kMedalBehindPusher, 3, 360, -200, 700);   // to the right of 0: pushed by 3, then +0.8
    PutMedal(2, kMedalBehindPusher, 1, 340, -133, 900);
    PutMedal(3, kMedalBehindPusher, 1, 360, -133, 900);   // stage level: no spread
    gameWork.currentSlot = 0;
    PushMedals(3);
    EXPECT_FLOAT_EQ(S.medalX[1], 363.8f);
    gameWork.currentSlot = 2;
    PushMedals(1);
    EXPECT_FLOAT_EQ(S.medalX[3], 363);
}

// A busy table: medals in every state spread over the machine.
void FillBusyTable(unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> laneX(190, 450), wideX(90, 550), stageZ(700, 986), tableZ(530, 770);
    const int states[] = {kMedalOnRail, kMedalDropping, kMedalOnStage, kMedalOnSlope, kMedalSettling,
                          kMedalBehindPusher, kMedalFrontArea, kMedalFrontArea, kMedalFrontArea, kMedalFallingOff};
    for (int i = 0; i < kMedalSlots; ++i) {
        const int state = states[gen() % 10];
        GameState& s = gameState;
        s.medalState[i] = gen() % 20 == 0 ? 0 : state;
        s.medalIsBall[i] = gen() % 100 == 0;
        const bool stage = state == kMedalOnRail || state == kMedalDropping || state == kMedalOnStage;
        s.medalLevel[i] = stage ? 1 + static_cast<int>(gen() % 2) : 3 + static_cast<int>(gen() % 3);
        if (state == kMedalOnSlope) s.medalLevel[i] = -1;
        s.medalX[i] = state == kMedalFrontArea ? wideX(gen) : laneX(gen);
        s.medalZ[i] = stage ? stageZ(gen) : tableZ(gen);
        s.medalY[i] = stage ? -130.0f : (state == kMedalOnSlope ? -150.0f : -200.0f);
    }
    gameState.credit = 5000;
    gameState.pusherPosition = 40;
}

TEST_F(TableTest, ListedPushesGiveTheSameFloatsAsThePlainLoop)
{
    FillBusyTable(7);
    Hold('A');
    Hold(kVkRight);
    GameState start;
    std::memcpy(&start, &gameState, sizeof start);

    auto run = [&](void (*step)()) {
        std::memcpy(&gameState, &start, sizeof start);
        ResetGameWork();
        SeedRandom(99);
        for (int frame = 0; frame < 600; ++frame) {
            if (frame == 300) Hold(kVkLeft);
            NextFrameKeys();
            step();
        }
        GameState end;
        std::memcpy(&end, &gameState, sizeof end);
        Release(kVkLeft);
        return end;
    };
    const GameState plain = run(StepTablePlain);
    const GameState listed = run(StepTable);
    EXPECT_EQ(std::memcmp(&plain, &listed, sizeof plain), 0);
    EXPECT_GT(plain.wonCount + plain.lostCount, 100);   // the table really moved
}

}  // namespace
