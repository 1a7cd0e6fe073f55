// screen.h - what a screen over the machine (the guide, the credit-out
// notice) did with the pass's input, for the frame loop to act on.
#pragma once

struct ScreenStep {
    bool took = false;       // the presses were the screen's: nothing else acts on them
    bool holdKeys = false;   // the player's keys are held back from the rules until all is up
    bool restart = false;    // the player chose to start the machine again
};
