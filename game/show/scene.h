// scene.h - drawing the playing frame: the 3D machine from the game's camera
// and the 2D overlay, after the frame's drawn states (StepDrawnStates: the
// roulette disc's turn, the credit limit, the challenge picture's trembling
// and the jackpot count-up).
//
// Each rule frame's picture is kept (the state and its drawn states), with
// the one before it. A display frame between two rule frames is drawn from
// the two: what moves (medals, balls, the pusher, the chute, the reels, the
// disc, the camera, the lift) at its place between them; what appears,
// disappears or counts (a medal dropped or paid out, a picture, a digit) as
// the newer frame has it.
#pragma once

#include "game/rules/frame.h"
#include "game/rules/game_state.h"

DrawnStates DrawScene();              // steps the drawn states, keeps the rule frame, draws it
DrawnStates StepAndKeepScene();       // steps the drawn states and keeps the rule frame, drawing nothing
// The picture at `t` of the way from the rule frame before the last kept one
// (0) to the last (1); 1 is the last kept frame exactly. Steps nothing: a
// paused game draws 1 again and again.
void DrawSceneBetween(float t);
void ForgetSceneMotion();
// Where the last machine drawn showed the chute: the screen x of its drop
// window at the aim's two ends (not known before a frame is drawn, or with
// the camera behind it).
struct ChuteOnScreen {
    bool known = false;
    float leftX = 0, rightX = 0;
};
ChuteOnScreen GetChuteOnScreen();             // the next kept frame has nothing before it (a load, a jump)

// The motion between two states, `t` of the way from `a` to `b` (b itself at 1).
float Between(float a, float b, float t);
float AngleBetween(float a, float b, float t);   // degrees, the short way round
struct MedalPlace {
    float x, y, z, tilt;
};
// Where slot `i` is drawn: false when `b` has nothing there. A medal that is
// new in `b`, or has moved further than a medal moves in a frame (the slot
// freed and taken again), is drawn where `b` has it.
bool MedalBetween(const GameState& a, const GameState& b, int i, float t, MedalPlace& place);
