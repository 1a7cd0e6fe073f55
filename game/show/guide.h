// guide.h - the guide: one screen over the machine that explains the
// controls, how the machine works, and what every result pays.
//
// F1 (without T, which keeps the test keys) and H open it; it opens by itself
// on the first start of a new game. While it is open the machine stands
// still as it does paused (the rules see no frame); any key, click, tap or
// controller button closes it and does nothing else (the player's keys are
// held back until it is all up again).
//
// Its payout lines are made from the rules' own tables (game/rules/slot.h and
// game/rules/bonus.h), so the guide cannot say what the machine does not pay.
#pragma once

#include <string>
#include <vector>

#include "game/show/screen.h"

void OpenGuide();
bool IsGuideOpen();
// Once per pass, after TakeInputSnapshot: opens or closes the guide. The
// pass's presses were the guide's when it was open or it opened; the press
// that closes it is held back from the rules.
ScreenStep StepGuide();
void DrawGuide();   // over the frame, when open

// The payout table's lines, in the order drawn (Shift_JIS, as drawn): the
// reels' results, then the board track's squares, the roulette's pockets,
// the fever game.
struct GuideLine {
    std::string symbol;   // what the reels show (empty: a line of the board or the roulette)
    std::string effect;   // what it does
};
std::vector<GuideLine> GuidePayoutLines();
