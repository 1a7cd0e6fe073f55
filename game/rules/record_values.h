// record_values.h - the values the rules give the record's fields.
//
// The states, phases and classes that GameState's fields hold, and the bounds
// the rules keep its counters within: the rules step through them, the drawing
// shows them, and the save's check (SaveDamageOf) holds a loaded record
// against them.
#pragma once

// Medal motion states (GameState::medalState).
enum MedalState : int {
    kMedalEmpty = 0,
    kMedalOnRail = 1,
    kMedalPayoutFromLeft = -2,
    kMedalPayoutFromRight = -3,
    kMedalDropping = 2,
    kMedalOnStage = 3,
    kMedalOnSlope = 4,
    kMedalSettling = -5,
    kMedalBehindPusher = 5,
    kMedalFrontArea = 6,
    kMedalFallingOff = 7,
    kMedalBallRising = -500,
};

// slotState values.
enum SlotState : int {
    kSlotIdle = 0,
    kSlotLottery = 1,
    kSlotSpinUp = 2,
    kSlotStopping = 3,
    kSlotResult = 4,
    kSlotPayingOut = 5,
    kSlotBoardStep = 6,
    kSlotPusherRetreat = 7,
    kSlotLiftRising = 8,
    kSlotBallRising = 10,
    kSlotCameraToRoulette = 11,
    kSlotBallWait = 12,
    kSlotBallCue = 13,
    kSlotRoulette = 14,
    kSlotCameraBack = 16,
    kSlotFinalBonus = 17,
    kSlotJackpotPayout = 18,
    kSlotFever = 19,
};

// Slot states of the bonus sequences, as ranges.
constexpr bool IsBallLift(int slotState) { return slotState >= kSlotLiftRising && slotState <= kSlotBallRising; }
// Jackpot mode from the first roulette ball to the final bonus (its count-up runs).
constexpr bool IsJackpotRoulette(int slotState) { return slotState >= kSlotBallWait && slotState <= kSlotFinalBonus; }
// The camera at the roulette: the reels are not drawn.
constexpr bool IsAtRoulette(int slotState) { return slotState >= kSlotCameraToRoulette && slotState <= kSlotFinalBonus; }

// The press challenge's stages of the reel stop (slotStage): its picture shown
// (30 frames), then the presses counted for 5 seconds.
constexpr int kChallengeStageShown = -1;
constexpr int kChallengeStagePressing = 3;

// Result classes (slotClass) that do more than pay.
enum SlotClass : int {
    kClassLoss = -1,
    kClassBallLift = 10,
    kClassBoardStep = 11,
    kClassOddsShuffle = 13,
    kClassFever = 14,
    kClassCount = 15,   // classes 0 .. 14
};

// slotPresentation values.
enum SlotPresentation : int {
    kPresentPlain = 0,
    kPresentReach = 1,
    kPresentRevival = 2,
    kPresentLineShift = 3,
    kPresentChallenge = 4,
};

// The board track (boardPosition, in pixels of its picture): a step moves it
// one 256-pixel square to the left, 16 pixels a frame; its last square starts
// jackpot mode.
constexpr int kBoardSquareWidth = 256;
constexpr int kBoardSlidePerFrame = 16;
constexpr int kBoardJackpotSquare = -2560;
constexpr int kBoardSquareBeforeJackpot = kBoardJackpotSquare + kBoardSquareWidth;

// Roulette ball states (GameState::ballState).
enum BallState : int {
    kBallNone = 0,
    kBallLaunch = 1,
    kBallRolling = 2,
    kBallSettled = 3,
    kBallCaught = 4,
    kBallLeaving = -1,
};

// The fever game's phases (GameState::feverPhase).
enum FeverPhase : int {
    kFeverStart = 0,
    kFeverFirstCurtain = 1,
    kFeverSecondCurtain = 2,
    kFeverCurtainsClose = 3,       // after 200 frames
    kFeverTitle = 4,
    kFeverTime = 5,                // the timed play: 750 frames
    kFeverClosingCurtain = 6,
    kFeverMultiplierChance = 7,
    kFeverMultiplierRoulette = 8,  // stopped with Space
    kFeverMultiplierStopped = 9,
    kFeverSum = 10,                // the closing text
};

constexpr int kFeverMultiplierSteps = 5;    // x1 .. x5
constexpr int kFeverClockEnd = 6000;        // the fever time: the clock steps 8 a frame, 750 frames
constexpr int kFeverClockStep = 8;

constexpr int kSymbols = 15;             // symbols on a reel (reelTarget 0 .. 14), 24 degrees apart

// Bounds the rules keep counters within.
constexpr int kStockLimit = 4;           // spins in stock
constexpr int kLotteryRangeLowest = 160; // the lottery's range after every spin result
constexpr int kLotteryRangeHighest = 500;
constexpr int kCounterLimit = 9999;      // the jackpot pool and the jackpot mode's count (four digits)
constexpr int kCreditLimit = 99999;      // medals in hand (five digits)

constexpr int kFrameMilliseconds = 50;   // a rule frame on the rules' clock: the frame loop's period, the simulator's frame
