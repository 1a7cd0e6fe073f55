// bonus.h - the bonus sequences: ball lift, jackpot mode with the roulette,
// and the fever game.
//
// Each takes over slotState (game/slot.h) for many seconds and is stepped by
// StepSlotMachine. The roulette ball has a step of its own, run before the
// slot; the disc turn and the jackpot count-up run inside the drawing, at the
// points where the scene draws the disc and the count.
#pragma once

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

void StepBonusSequence();   // slotState 7 to 19; called by StepSlotMachine
void StepRouletteBall();    // one frame of the roulette ball
void ResumeRouletteDeparture();   // on load: a leaving ball waits its 3000 ms on this run's clock
void TurnRouletteDisc();    // drawing step: the disc turns, or stops under a settled ball
void CountUpJackpot();      // drawing step during IsJackpotRoulette slot states

constexpr int kRoulettePockets = 16;
constexpr int kFinalBonusMedals = 500;      // added when the last roulette ball has been played
constexpr int kFeverMedalsPerCatch = 5;     // the fever game pays this per caught medal, times the multiplier
constexpr int kFeverMultiplierSteps = 5;    // x1 .. x5
constexpr int kFeverClockEnd = 6000;        // the fever time: the clock steps 8 a frame, 750 frames
constexpr int kFeverClockStep = 8;

int DiscPocketUnderBall();  // the pocket (0..15) at the ball's resting point, or -1 between pockets
int RoulettePocketWin(int pocket);   // medals won, or kJackpotPocket
constexpr int kJackpotPocket = -1;
