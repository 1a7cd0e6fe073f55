// bonus.h - the bonus sequences: ball lift, jackpot mode with the roulette,
// and the fever game.
//
// Each takes over slotState (game/rules/slot.h) for many seconds and is stepped by
// StepSlotMachine. The roulette ball has a step of its own, run before the
// slot; the disc turn and the jackpot count-up run inside the drawing, at the
// points where the scene draws the disc and the count.
#pragma once

#include "game/rules/record_values.h"

void StepBonusSequence();   // slotState 7 to 19; called by StepSlotMachine
void StepRouletteBall();    // one frame of the roulette ball
void ResumeRouletteDeparture();   // on load: a leaving ball waits its 3000 ms on this run's clock
void TurnRouletteDisc();    // drawing step: the disc turns, or stops under a settled ball
void CountUpJackpot();      // drawing step during IsJackpotRoulette slot states

constexpr int kRoulettePockets = 16;
constexpr int kFinalBonusMedals = 500;      // added when the last roulette ball has been played
constexpr int kFeverMedalsPerCatch = 5;     // the fever game pays this per caught medal, times the multiplier

int DiscPocketUnderBall();  // the pocket (0..15) at the ball's resting point, or -1 between pockets
int RoulettePocketWin(int pocket);   // medals won, or kJackpotPocket
constexpr int kJackpotPocket = -1;
