// table.h - one frame of the medal-pusher table.
//
// StepTable moves the pusher, applies the player's aim and drops, and walks
// every slot of the medal table through its motion states. Medals interact
// only through PushMedals: a contact push (distance 30, height ignored)
// between live medals of the same level.
#pragma once

#include "game/rules/record_values.h"

void StepTable();             // one frame; the contact pushes use a grid of live medals per level
void StepTablePlain();        // the same frame with the plain nested loop of PushMedals calls
void PushMedals(int level);   // pushes every live medal of that level away from the current slot
