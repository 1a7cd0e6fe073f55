// slot.cpp - lottery, reel-stop presentations, results and payouts.
//
// Reels turn toward more negative angles; symbol k faces the player at angle
// -24k, and a reel "reaches" a mark only when its angle equals that exactly.
// Every reel step is a whole number of degrees and every angle at or below
// -360 becomes 0 at the end of each frame, so resting angles are always exact
// multiples of 24.
//
// Within the stop sequence (state 3) slotCounter counts the frames since the
// last stage change and slotTickCounter the frames since the slowly turning
// middle reel last stopped on a symbol.
#include "game/rules/slot.h"

#include <algorithm>

#include "engine/core/time_random.h"
#include "game/rules/bonus.h"
#include "game/rules/record_values.h"
#include "game/rules/numeric.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/outside.h"
#include "game/rules/table.h"

namespace {

GameState& S = gameState;

constexpr int kFreeSpin[3] = {6, 8, 12};

// Result classes by lottery draw, and the symbol all three reels stop on.
struct ClassRange {
    int firstDraw;
    int lastDraw;
    int symbol;
};
constexpr ClassRange kClassRanges[15] = {
    {0, 5, 0},      {6, 25, 14},    {26, 45, 13},   {46, 60, 12},   {61, 70, 11},
    {71, 80, 10},   {81, 90, 9},    {91, 92, 8},    {93, 100, 7},   {101, 105, 6},
    {106, 120, 5},  {121, 140, 4},  {141, 143, 3},  {144, 150, 2},  {151, 159, 1},
};

// What a paying class does. Classes 10, 11, 13 and 14 have extra work below.
constexpr int kNoMessage = -1;
struct ClassPayout {
    int jackpotFeed;
    int medals;
    int rangeChange;
    int message;
    bool fanfare;
};
constexpr ClassPayout kClassPayouts[15] = {
    {50, 0, 0, kNoMessage, true},   // 0  jackpot feed
    {0, 10, -10, 2, true},          // 1
    {20, 20, 10, 3, true},          // 2
    {0, 30, -10, 2, true},          // 3
    {20, 40, 10, 3, true},          // 4
    {0, 50, -10, 2, true},          // 5
    {20, 60, 10, 3, true},          // 6
    {0, 777, 0, 1, true},           // 7  "7"
    {20, 80, 10, 3, true},          // 8
    {0, 90, -10, 2, true},          // 9
    {0, 0, 0, kNoMessage, false},   // 10 ball lift
    {0, 0, 0, kNoMessage, false},   // 11 board step
    {0, 20, -120, 6, true},         // 12 big odds up
    {0, 20, 0, 7, true},            // 13 odds shuffle
    {0, 0, 0, kNoMessage, false},   // 14 fever
};

// Presentation chosen by the presentation roll.
constexpr int kPresentationOfRoll[5] = {
    kPresentPlain, kPresentReach, kPresentRevival, kPresentChallenge, kPresentLineShift};

// Board track prizes by position after a completed step.
struct BoardPrize {
    int position;
    int medals;
};
constexpr BoardPrize kBoardPrizes[] = {
    {-256, 100}, {-1024, 80}, {-1536, 300}, {-2048, 100}, {kBoardSquareBeforeJackpot, 100},
};

int WrapSymbol(int symbol)
{
    return ((symbol % kSymbols) + kSymbols) % kSymbols;
}

bool ReelAt(int reel, int symbol)
{
    return S.reelAngle[reel] == ReelMarkAngle(symbol);
}

void TurnReel(int reel, float degrees)
{
    S.reelAngle[reel] -= degrees;
}

bool After(int frames)
{
    return S.slotCounter >= frames;
}

void SetStage(int stage)
{
    S.slotStage = stage;
    S.slotCounter = 0;
}

// The middle reel creeps 6 degrees a frame once it has rested 10 frames on a
// symbol, ticking as it reaches the next one.
void SlowRoll()
{
    if (S.slotTickCounter <= 9) return;
    TurnReel(1, 6);
    if (TruncatedMultipleOf(S.reelAngle[1], 24)) {
        S.slotTickCounter = 0;
        PlayEffect(kEffectReelTick);
    }
}

// Stage 2 of the reach-like presentations: true once, after 50 frames, the
// middle reel rests on the symbol; until then it rolls slowly.
bool SlowRollTo(int symbol)
{
    if (After(50) && ReelAt(1, symbol)) return true;
    SlowRoll();
    return false;
}

void RunLottery()
{
    const int draw = RandomUpTo(S.lotteryRange);
    S.slotDraw = draw;
    const int slotClass = SlotClassOfDraw(draw);
    int presentation;
    if (slotClass >= 0) {
        const int symbol = ClassSymbol(slotClass);
        S.reelTarget[0] = S.reelTarget[1] = S.reelTarget[2] = symbol;
        S.slotClass = slotClass;
        const bool jackpotFeedClass = slotClass <= 8 && slotClass % 2 == 0;
        const int roll = RandomUpTo(jackpotFeedClass ? 4 : 3);
        S.slotPresentationRoll = roll;
        presentation = kPresentationOfRoll[roll];
        if (presentation == kPresentLineShift) {
            S.slotAux = RandomUpTo(13);
            if (S.slotAux == S.reelTarget[0]) S.slotAux = S.reelTarget[0] == 13 ? 0 : S.reelTarget[0] + 1;
        }
    } else {
        S.slotClass = -1;
        const int roll = RandomUpTo(4);
        if (roll == 1) {
            S.reelTarget[0] = RandomUpTo(13);
            S.reelTarget[1] = S.reelTarget[0] + 1;
            S.reelTarget[2] = S.reelTarget[0];
            presentation = kPresentReach;
        } else if (roll == 2) {
            S.reelTarget[1] = RandomUpTo(13);
            S.reelTarget[0] = S.reelTarget[1] + 1;
            S.reelTarget[2] = S.reelTarget[0];
            presentation = kPresentRevival;
        } else {
            S.reelTarget[0] = RandomUpTo(10);
            S.reelTarget[1] = RandomUpTo(14);
            S.reelTarget[2] = S.reelTarget[0] + 1 + RandomUpTo(3);
            presentation = kPresentPlain;
        }
    }
    S.slotPresentation = presentation;
    S.slotState = kSlotSpinUp;
    PlayEffect(kEffectSpin);
}

// Stage 0 of every presentation: after 50 frames reel 1 stops on its mark.
void StopFirstReel(int symbol)
{
    if (After(50) && ReelAt(0, symbol)) {
        PlayEffect(kEffectReelStop);
        SetStage(1);
        return;
    }
    for (int reel = 0; reel < 3; ++reel) TurnReel(reel, kFreeSpin[reel]);
}

// Stage 1 of the reach-like presentations: reel 3 stops on its mark and the
// middle reel is set one symbol past it, ready for the slow roll.
void StopThirdReelForReach(int symbol)
{
    if (After(50) && ReelAt(2, symbol)) {
        PlayEffect(kEffectReelStop);
        PlayEffect(kEffectReach);
        S.reelAngle[1] = S.reelAngle[2] - 24;
        S.slotTickCounter = 10;
        SetStage(2);
        return;
    }
    TurnReel(1, kFreeSpin[1]);
    TurnReel(2, kFreeSpin[2]);
}

void FinishAfter(int frames)
{
    if (After(frames)) S.slotState = kSlotResult;
}

void StopPlain()
{
    switch (S.slotStage) {
    case 1:
        if (After(50) && ReelAt(1, S.reelTarget[1])) {
            PlayEffect(kEffectReelStop);
            SetStage(2);
        } else {
            TurnReel(1, kFreeSpin[1]);
            TurnReel(2, kFreeSpin[2]);
        }
        break;
    case 2:
        if (After(50) && ReelAt(2, S.reelTarget[2])) {
            PlayEffect(kEffectReelStop);
            SetStage(3);
        } else {
            TurnReel(2, kFreeSpin[2]);
        }
        break;
    case 3:
        FinishAfter(50);
        break;
    default:
        break;
    }
}

void StopReach()
{
    switch (S.slotStage) {
    case 2:
        if (SlowRollTo(S.reelTarget[1])) SetStage(3);
        break;
    case 3:
        if (After(20)) {
            PlayEffect(kEffectReelStop);
            SetStage(4);
        }
        break;
    case 4:
        FinishAfter(50);
        break;
    default:
        break;
    }
}

void StopRevival()
{
    switch (S.slotStage) {
    case 2:
        if (SlowRollTo(WrapSymbol(S.reelTarget[1] + 1))) SetStage(3);
        break;
    case 3:
        if (!After(30)) break;
        PlayEffect(kEffectRevival);
        SetStage(4);
        [[fallthrough]];
    case 4:
        if (!IsEffectPlaying(kEffectRevival) && ReelAt(1, S.reelTarget[1])) {
            PlayEffect(kEffectReelStop);
            SetStage(5);
        } else {
            TurnReel(1, 12);
        }
        break;
    case 5:
        FinishAfter(50);
        break;
    default:
        break;
    }
}

void StopLineShift()
{
    const int fake = S.slotAux;
    switch (S.slotStage) {
    case 2:
        if (SlowRollTo(fake)) SetStage(3);
        break;
    case 3:
        if (After(30)) {
            PlayEffect(kEffectRevival);
            SetStage(4);
            for (int reel = 0; reel < 3; ++reel) TurnReel(reel, 12);
        }
        break;
    case 4:
        if (After(50) && ReelAt(0, S.reelTarget[0])) {
            PlayEffect(kEffectReelStop);
            SetStage(5);
        } else {
            for (int reel = 0; reel < 3; ++reel) TurnReel(reel, 12);
        }
        break;
    case 5:
        FinishAfter(50);
        break;
    default:
        break;
    }
}

void ShakeMiddleReel()
{
    S.reelAngle[1] = S.challengeReelAngle - RandomUpTo(20);
}

void EndChallenge(bool won)
{
    StopEffect(kEffectChallenge);
    PlayEffect(kEffectReelStop);
    SetStage(4);
    gameWork.challengeImageShown = 0;
    if (won) {
        S.reelAngle[1] = ReelMarkAngle(S.reelTarget[1]);
        gameWork.stats.challengesWon += 1;
    } else {
        S.slotClass = -1;
        S.reelAngle[1] = ReelMarkAngle(WrapSymbol(S.reelTarget[1] - 1));
        gameWork.stats.challengesTimedOut += 1;
    }
}

void StopChallenge()
{
    switch (S.slotStage) {
    case 2:
        if (SlowRollTo(WrapSymbol(S.reelTarget[1] - 1))) {
            SetStage(kChallengeStageShown);
            S.slotAux = RuleClock();
            S.challengeNeeded = 5 + RandomUpTo(40);
            S.challengeReelAngle = S.reelAngle[1];
            S.challengePresses = 0;
            gameWork.challengeImageShown = 1;
        }
        break;
    case kChallengeStageShown:
        if (!After(30)) break;
        SetStage(kChallengeStagePressing);
        PlayEffectLooped(kEffectChallenge);
        [[fallthrough]];
    case kChallengeStagePressing:
        if (!After(20)) {
            ShakeMiddleReel();
            break;
        }
        if (IsKeyPressed(kKeySpace)) S.challengePresses += 1;
        if (RuleElapsed(S.slotAux) < 5000) {
            if (S.challengePresses >= S.challengeNeeded) {
                EndChallenge(true);
            } else {
                ShakeMiddleReel();
            }
        } else {
            EndChallenge(false);
        }
        break;
    case 4:
        FinishAfter(50);
        break;
    default:
        break;
    }
}

void StopLaterStages()
{
    switch (S.slotPresentation) {
    case kPresentPlain: StopPlain(); break;
    case kPresentReach: StopReach(); break;
    case kPresentRevival: StopRevival(); break;
    case kPresentLineShift: StopLineShift(); break;
    case kPresentChallenge: StopChallenge(); break;
    default: break;
    }
}

void StepReelStop()
{
    // Stages 0 and 1 are shared: reel 1 stops, then (but in the plain stop) reel 3
    // stops and the middle reel is set up for its slow roll. The line shift
    // stops them on its fake symbol first.
    const bool lineShift = S.slotPresentation == kPresentLineShift;
    const bool known = S.slotPresentation >= kPresentPlain && S.slotPresentation <= kPresentChallenge;
    if (known && S.slotStage == 0) {
        StopFirstReel(lineShift ? S.slotAux : S.reelTarget[0]);
    } else if (known && S.slotStage == 1 && S.slotPresentation != kPresentPlain) {
        StopThirdReelForReach(lineShift ? S.slotAux : S.reelTarget[2]);
    } else {
        StopLaterStages();
    }
    S.slotCounter += 1;
    S.slotTickCounter += 1;
}

void ClampLotteryRange()
{
    if (S.lotteryRange < kLotteryRangeLowest) S.lotteryRange = kLotteryRangeLowest;
    if (S.lotteryRange > kLotteryRangeHighest) S.lotteryRange = kLotteryRangeHighest;
}

void PayResult()
{
    GameStats& stats = gameWork.stats;
    stats.spinsByClass[(S.slotClass >= kClassLoss && S.slotClass < kClassCount) ? S.slotClass + 1 : 0] += 1;
    if (S.slotPresentation >= 0 && S.slotPresentation <= 4) stats.spinsByPresentation[S.slotPresentation] += 1;

    S.slotState = kSlotPayingOut;
    if (S.slotClass >= 0 && S.slotClass < kClassCount) {
        const ClassPayout& row = kClassPayouts[S.slotClass];
        S.jackpotAccumulator += row.jackpotFeed;
        S.payoutQueue += row.medals;
        S.lotteryRange += row.rangeChange;
        if (row.message != kNoMessage) S.messageIndex = row.message;
        if (row.fanfare) PlayEffect(kEffectFanfare);
        switch (S.slotClass) {
        case kClassBallLift:
            S.slotState = kSlotPusherRetreat;
            stats.ballLifts += 1;
            break;
        case kClassBoardStep:
            S.boardPosition -= kBoardSlidePerFrame;
            S.slotState = kSlotBoardStep;
            stats.boardSteps += 1;
            break;
        case kClassOddsShuffle:
            S.lotteryRange = 150 + RandomUpTo(250);
            break;
        case kClassFever:
            S.slotState = kSlotFever;
            S.feverPhase = 0;
            ChangeMusic(kMusicFever);
            stats.feverGames += 1;
            break;
        default:
            break;
        }
    }
    ClampLotteryRange();
}

void StepBoard()
{
    if (S.boardPosition % kBoardSquareWidth != 0) {
        S.boardPosition -= kBoardSlidePerFrame;
        return;
    }
    S.slotState = kSlotPayingOut;
    S.messageIndex = 1;
    if (S.boardPosition == kBoardJackpotSquare) {
        S.slotState = kSlotCameraToRoulette;
        ChangeMusic(kMusicJackpotMode);
        gameWork.stats.jackpotModes += 1;
        return;
    }
    for (const BoardPrize& prize : kBoardPrizes) {
        if (prize.position != S.boardPosition) continue;
        S.payoutQueue += prize.medals;
        PlayEffect(kEffectFanfare);
    }
}

// The first empty slot, or -1.
int FindEmptySlot()
{
    for (int i = 0; i < kMedalSlots; ++i) {
        if (S.medalState[i] == kMedalEmpty) return i;
    }
    return -1;
}

bool SpawnPayoutMedal(int state, float x)
{
    const int slot = FindEmptySlot();
    if (slot < 0) return false;
    S.medalIsBall[slot] = 0;
    S.medalLevel[slot] = -1;
    S.medalState[slot] = state;
    S.medalTilt[slot] = 0;
    S.medalY[slot] = -91;
    S.medalZ[slot] = 889;
    S.medalX[slot] = x;
    S.payoutQueue -= 1;
    gameWork.stats.payoutMedals += 1;
    return true;
}

}  // namespace

int SlotClassOfDraw(int draw)
{
    for (int k = 0; k < 15; ++k) {
        if (draw >= kClassRanges[k].firstDraw && draw <= kClassRanges[k].lastDraw) return k;
    }
    return -1;
}

ClassPayoutRow ClassPayoutOf(int slotClass)
{
    const int k = std::clamp(slotClass, 0, kClassCount - 1);
    const ClassRange& range = kClassRanges[k];
    const ClassPayout& pay = kClassPayouts[k];
    return ClassPayoutRow{k, range.symbol, range.firstDraw, range.lastDraw, pay.medals, pay.jackpotFeed, pay.rangeChange};
}

int BoardPrizeCount()
{
    return static_cast<int>(sizeof kBoardPrizes / sizeof kBoardPrizes[0]);
}

BoardPrizeRow BoardPrizeAt(int index)
{
    const BoardPrize& prize = kBoardPrizes[std::clamp(index, 0, BoardPrizeCount() - 1)];
    return BoardPrizeRow{-prize.position / kBoardSquareWidth, prize.medals};
}

int ClassSymbol(int slotClass)
{
    return (slotClass >= 0 && slotClass < kClassCount) ? kClassRanges[slotClass].symbol : 0;
}

float ReelMarkAngle(int symbol)
{
    return -24.0f * static_cast<float>(symbol);
}

void StepSlotMachine()
{
    switch (S.slotState) {
    case kSlotIdle:
        if (S.stock >= 1 && S.payoutQueue == 0) {
            S.stock -= 1;
            S.slotState = kSlotLottery;
            S.slotPresentation = 0;
            S.slotStage = 0;
            S.slotCounter = 0;
            S.slotTickCounter = 0;
            RunLottery();
        }
        break;
    case kSlotLottery:
        RunLottery();
        break;
    case kSlotSpinUp:
        for (int reel = 0; reel < 3; ++reel) TurnReel(reel, kFreeSpin[reel]);
        if (IsEffectPlaying(kEffectSpin)) break;
        S.slotState = kSlotStopping;
        StepReelStop();
        break;
    case kSlotStopping:
        StepReelStop();
        break;
    case kSlotResult:
        PayResult();
        break;
    case kSlotPayingOut:
        if (S.payoutQueue < 1) {
            S.messageIndex = 0;
            S.slotState = kSlotIdle;
            if (S.payoutQueue < 0) S.payoutQueue = 0;
        }
        break;
    case kSlotBoardStep:
        StepBoard();
        break;
    default:
        StepBonusSequence();
        break;
    }
    for (float& angle : S.reelAngle) {
        if (angle <= -360) angle = 0;
    }
}

void SpawnPayoutMedals()
{
    const bool fanfare = IsEffectPlaying(kEffectFanfare);
    if (S.payoutQueue > 0 && gameWork.payoutSideCounter == 2 && !fanfare) {
        if (SpawnPayoutMedal(kMedalPayoutFromLeft, 160)) PlayEffect(kEffectPayoutLeft);
    }
    if (S.payoutQueue > 0 && gameWork.payoutSideCounter == 4 && !fanfare) {
        if (SpawnPayoutMedal(kMedalPayoutFromRight, 480)) {
            gameWork.payoutSideCounter = 1;
            return;
        }
    }
    if (gameWork.payoutSideCounter < 4) gameWork.payoutSideCounter += 1;
}

// The challenge's clock reading (slotAux) belongs to the run that saved it.
// The frames it has run are in the stage counter (30 in stage -1, then stage
// 3's), so its start is set that many frames back on this run's clock, and the
// picture, a working value, is shown again; stage 3 also has its sound loop.
void ResumeChallenge()
{
    if (S.slotState != kSlotStopping || S.slotPresentation != kPresentChallenge) return;
    if (S.slotStage != kChallengeStageShown && S.slotStage != kChallengeStagePressing) return;
    const int frames = std::clamp(S.slotCounter + (S.slotStage == kChallengeStagePressing ? 30 : 0), 0, 200);
    S.slotAux = (RuleClock() - kFrameMilliseconds * frames) & 0x7FFFFFFF;
    gameWork.challengeImageShown = 1;
    if (S.slotStage == kChallengeStagePressing) PlayEffectLooped(kEffectChallenge);
}

void RunTestKeys()
{
    if (!IsRuleKeyDown(kKeyT)) return;
    if (IsKeyPressed(kKeyF1)) S.payoutQueue += 100;
    if (IsKeyPressed(kKeyF2)) S.ballStock += 1;
    if (IsKeyPressed(kKeyF3)) S.boardPosition = kBoardSquareBeforeJackpot;
    if (IsKeyPressed(kKeyF5)) {
        S.jackpotPool = 1000;
        S.jackpotAccumulator = 0;
        S.ballStock = 1;
        S.boardPosition = 0;
        S.credit = 1500;
        S.stock = 0;
        S.lotteryRange = 250;
    }
}
