// frame.h - the rules' steps within one rule frame.
//
// The frame loop (and the headless simulator, which runs the same steps
// without drawing or pacing) calls, per playing frame:
//   TakeFrameInput (game/record/journal.h), StepPlayingFrame, DrawScene (or
//   StepDrawnStates alone), EndPlayingFrame, EndJournalFrame.
#pragma once

#include <cstdint>

#include "game/rules/record_values.h"

void EnterPlay();             // after the assets: start-up defaults, effect volume, music, playing
// The machine started again as a new run of the program would start it from
// its save: the record as it is with the start-up defaults (500 medals when
// the credit is out), the working values as at start, the sounds stopped and
// the music of the start. A journal records it when the player asks for it
// (RestartMachineRecorded), and a replay makes it where the journal says.
void RestartMachine();
// The credit is out and nothing is left to come: no medal to pay, no spin in
// stock, the slot idle.
bool IsCreditOut();
const char* StartupMusic();   // the piece the saved state resumes with
void StepPlayingFrame();      // (resumed waits,) table, roulette ball, slot, payout, the F5 roulette test
// The state changes a playing frame's drawing makes, in the order the
// drawing makes them: the roulette disc's turn (after the disc is placed),
// the credit limit (before the credit digits), the trembling challenge
// picture's two random offsets, and the jackpot count-up (before its
// digits). DrawScene calls it before drawing, with what the drawing needs
// from it; the simulator calls it alone.
struct DrawnStates {
    float discAngleDrawn;        // the disc's angle before this frame's turn
    int challengeX, challengeY;  // the challenge picture's position, when it is shown
};
DrawnStates StepDrawnStates();
void EndPlayingFrame();      // test keys and the payout-queue floor
// The machine waits for Space: the press challenge, or the fever's multiplier roulette.
bool AsksForSpace();
