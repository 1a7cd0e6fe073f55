// hints.h - what the machine tells the player as it plays, drawn over the
// scene and never read by the rules: labels on the counters and the board
// track, a pop-up when a result pays, the press challenge's outcome, a prompt
// whenever the machine waits for Space, a notice when the window is in the
// background, and the credit-out notice with its restart.
//
// The pop-ups follow the rule frames (ObserveRuleFrame after each), so a
// replay shows them where the run showed them. `[display] hints = no` in
// settings.ini leaves the machine bare: no labels, pop-ups or prompts, and no
// guide at the first start. The credit-out notice stays: it is how the game
// goes on.
#pragma once

#include <cstdint>

#include "game/show/screen.h"

void ResetHints();
void ObserveRuleFrame();   // after each rule frame's steps
// Once per pass, after TakeInputSnapshot and before the frame's input: the
// credit-out notice's key (Enter, a click or tap, the controller's A) asks
// for the machine to start again (the loop restarts it, and holds that
// press back from the rules).
ScreenStep StepHints();
// `[display] hints`: no labels, pop-ups or prompts when false (the
// credit-out notice stays).
void SetHintsShown(bool shown);
// Over the scene: `paused` (the machine stands still), `inactive` (the
// window is in the background), `touch` (the player has no keyboard).
void DrawHints(bool paused, bool inactive, bool touch);

// The pop-up of the last rule frames, for the tests: the medals a result
// queued, and the frames it has left.
struct WinPopup {
    int medals = 0;
    int jackpotFeed = 0;
    int framesLeft = 0;
};
WinPopup GetWinPopup();
enum class ChallengeOutcome { None, Won, Lost };
ChallengeOutcome GetChallengeOutcome();
bool IsCreditOutNoticeShown();
