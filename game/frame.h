// frame.h - the game's steps within one pass of the frame loop.
//
// The frame loop (and the headless simulator, which runs the same steps
// without drawing or pacing) calls, per playing frame:
//   UpdateKeyHoldCounters, StepPlayingFrame, the drawing (or StepDrawnStates),
//   EndPlayingFrame.
#pragma once

constexpr int kFrameMilliseconds = 50;   // the frame loop's period, and the simulator's frame on its clock

void EnterPlay();             // after the assets: start-up defaults, effect volume, music, playing
const char* StartupMusic();   // the piece the saved state resumes with
void StepPlayingFrame();      // (resumed waits,) table, roulette ball, slot, payout, the F5 roulette test
void StepDrawnStates();       // the state changes the drawing makes, in its order, without drawing
void EndPlayingFrame();       // test keys and the payout-queue floor
