// slot.h - the three-reel slot machine, its payouts and the test keys.
//
// A medal caught by a pocket stocks a spin. StepSlotMachine turns a stocked
// spin into a lottery draw, a result class with its reel targets, and a
// presentation that animates the reels' stop; the result then pays medals,
// feeds the jackpot pool, changes the lottery's odds, steps the board track or
// starts a bonus sequence (game/rules/bonus.h), which share slotState with the slot.
#pragma once

#include "game/rules/record_values.h"

void StepSlotMachine();     // one frame of the slot and of the bonus sequences
void SpawnPayoutMedals();   // releases queued medals onto the stage, two per four frames
void RunTestKeys();         // F1, F2, F3, F5 while T is held
void ResumeChallenge();     // on load: a press challenge under way gets its picture and its wait back

// What a result class does, from the tables the rules pay by (for the guide).
struct ClassPayoutRow {
    int slotClass;
    int symbol;          // the reels' symbol (the class's target)
    int firstDraw, lastDraw;   // the lottery draws that give it
    int medals;          // paid at once
    int jackpotFeed;     // fed to the jackpot pool
    int rangeChange;     // the lottery's range after it (below 0: wins come more often)
};
ClassPayoutRow ClassPayoutOf(int slotClass);   // 0 .. kClassCount - 1
// The board track's prizes: the square (1 for the first after START) and its medals.
struct BoardPrizeRow {
    int square;
    int medals;
};
int BoardPrizeCount();
BoardPrizeRow BoardPrizeAt(int index);
constexpr int kBoardJackpotSquareNumber = -kBoardJackpotSquare / kBoardSquareWidth;
constexpr int kLosingDrawsFrom = 160;   // a draw of this or more is a loss

int SlotClassOfDraw(int draw);   // 0 .. 14, or -1 for a loss (draws of 160 and above)
int ClassSymbol(int slotClass);  // the target symbol of a class
float ReelMarkAngle(int symbol); // the reel angle at which that symbol faces the player
