// scene.h - drawing one playing frame: the 3D machine from the game's camera
// and the 2D overlay, with the two drawing-time state steps (the roulette disc
// turn and the jackpot count-up) and the credit limit at their places.
#pragma once

void DrawScene();
