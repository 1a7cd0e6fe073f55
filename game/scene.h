// scene.h - drawing one playing frame: the 3D machine from the game's camera
// and the 2D overlay, after the frame's drawn states (StepDrawnStates: the
// roulette disc's turn, the credit limit, the challenge picture's trembling
// and the jackpot count-up).
#pragma once

#include "game/frame.h"

DrawnStates DrawScene();                       // steps the drawn states, draws, and gives them
void DrawSceneAgain(const DrawnStates& drawn); // the same picture again, no state stepped (paused)
