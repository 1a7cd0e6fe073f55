// table.h - one frame of the medal-pusher table.
//
// StepTable moves the pusher, applies the player's aim and drops, and walks
// every slot of the medal table through its motion states. Medals interact
// only through PushMedals: a contact push (distance 30, height ignored)
// between live medals of the same level.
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

void StepTable();             // one frame; the contact pushes use a grid of live medals per level
void StepTablePlain();        // the same frame with the plain nested loop of PushMedals calls
void PushMedals(int level);   // pushes every live medal of that level away from the current slot
