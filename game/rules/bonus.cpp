// bonus.cpp - ball lift, jackpot mode, roulette ball and disc, fever game.
//
// Jackpot mode: the camera rises to the roulette (11); for each ball in stock
// a wait (12), a cue (13) and a roll (14) whose pocket adds its win to
// jackpotToCount; then the closing 500 (17), the camera's way back (16) and
// the payout of the counted total as medals (18). The drawing counts
// jackpotToCount up into jackpotCounted meanwhile.
//
// The disc stops whenever a pocket is under a ball that has come to rest, so
// the ball is caught by the first pocket the disc brings to it.
#include "game/rules/bonus.h"

#include <cmath>

#include "engine/core/time_random.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/numeric.h"
#include "game/rules/outside.h"
#include "game/rules/table.h"

namespace {

// The same memory the save file writes whole, so anything kept in S outlives a restart; gameWork
// is not part of it.
GameState& S = gameState;

// Pi as a float rounds it, used in double arithmetic; a more exact value would shift the ball
// positions computed from it slightly.
constexpr double kDegreesToRadians = 3.14159274101257 / 180;

// Roulette pocket wins; kJackpotPocket pays the pool once per jackpot mode.
constexpr int kPocketWins[kRoulettePockets] = {
    50, 100, 200, 50, 100, 200, 50, kJackpotPocket,
    50, 200, 100, 50, 200, 100, 50, kJackpotPocket,
};


// ---- Ball lift ------------------------------------------------------------

void EndBallLift()
{
    // Shared by both ways a lift ends, with a ball or without: frees the slot machine, lets go of
    // the pusher and stops the loop StepPusherRetreat started.
    S.slotState = kSlotIdle;
    S.pusherMode = 0;
    StopEffect(kEffectReach);
}

// The slot of the rising ball: the remembered one, or after a restart the
// first slot holding a rising ball; -1 when there is none.
int RisingBallSlot()
{
    // The remembered slot is trusted only while it is in range and still holds a rising ball;
    // otherwise the search below finds it again and remembers it for the next frame.
    const int remembered = gameWork.riseSlot;
    if (remembered >= 0 && remembered < kMedalSlots && S.medalState[remembered] == kMedalBallRising) {
        return remembered;
    }
    for (int i = 0; i < kMedalSlots; ++i) {
        if (S.medalState[i] == kMedalBallRising) return gameWork.riseSlot = i;
    }
    return -1;
}

void StepBallRising()
{
    const int slot = RisingBallSlot();
    if (slot < 0) {
        EndBallLift();
        return;
    }
    // From -252 at 2 a frame the ball needs 32 steps to reach -188; the call after that hands it
    // to the medals behind the pusher.
    if (S.medalY[slot] >= -188) {
        EndBallLift();
        S.medalState[slot] = kMedalBehindPusher;
    } else {
        S.medalY[slot] += 2;
    }
}

void StepLiftRising()
{
    // StepPusherRetreat leaves the height at 2, so nine frames raise it to 20 and the tenth call
    // puts the ball in.
    if (S.liftHeight < 20) {
        S.liftHeight += 2;
        return;
    }
    int slot = -1;
    for (int i = 0; i < kMedalSlots; ++i) {
        if (S.medalState[i] == kMedalEmpty) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {   // every slot in use: the lift completes without a ball
        EndBallLift();
        return;
    }
    gameWork.riseSlot = slot;
    S.medalIsBall[slot] = 1;
    S.medalLevel[slot] = 5;
    S.medalState[slot] = kMedalBallRising;
    S.medalTilt[slot] = 0;
    S.medalY[slot] = -252;
    S.medalZ[slot] = 710;
    S.medalX[slot] = 320;
    // The ball takes its first step in this same frame, so it ends the frame at -250. All its
    // fields must be set before the call, which finds it by riseSlot and medalState.
    S.slotState = kSlotBallRising;
    StepBallRising();
}

void StepPusherRetreat()
{
    // Asked for again every frame until the pusher has gone back to 94; the lift starts only then.
    S.pusherMode = 2;
    if (S.pusherPosition >= 94) {
        PlayEffectLooped(kEffectReach);
        S.slotState = kSlotLiftRising;
        S.liftHeight = 2;
    }
}

// ---- Jackpot mode ---------------------------------------------------------

void StepCameraToRoulette()
{
    if (S.cameraLift <= 150) S.cameraLift += 10;
    // From 0 the advance stops at 620 after 62 frames, long after the lift has stopped at 160.
    // StepCameraBack undoes both in the same steps of 10, so they return to exactly 0.
    if (S.cameraAdvance <= 615) {
        S.cameraAdvance += 10;
        return;
    }
    S.slotState = kSlotBallWait;
    S.slotCounter = 0;
    S.jackpotCounted = 0;
    S.jackpotToCount = 0;
    // Cleared once per jackpot mode, not per ball: this is what lets the pool be paid only once
    // however many balls land in a jackpot pocket.
    S.jackpotTaken = 0;
    S.pusherMode = 2;
    S.slotCounter += 1;
}

void StepBallWait()
{
    if (S.slotCounter > 49) {
        // The ball leaves the stock before it rolls, so StepRoulette sees only the balls still to
        // come. Nothing here checks for an empty stock: the mode has to be entered with at least
        // one ball.
        S.ballStock -= 1;
        S.slotCounter = 0;
        S.slotState = kSlotBallCue;
        PlayEffect(kEffectRouletteCue);
    }
    S.slotCounter += 1;
}

void StepCameraBack()
{
    // CountUpJackpot must have moved everything into jackpotCounted first, as only that total is
    // paid below.
    if (S.jackpotToCount > 0) return;
    if (S.cameraLift > 0) S.cameraLift -= 10;
    if (S.cameraAdvance > 0) {
        S.cameraAdvance -= 10;
        return;
    }
    S.payoutQueue += S.jackpotCounted;
    gameWork.stats.jackpotModePaid += S.jackpotCounted;
    S.slotState = kSlotJackpotPayout;
    S.jackpotCounted = 0;
    S.pusherMode = 0;
    ChangeMusic(kMusicJackpotPayout);
}

void StepFinalBonus()
{
    if (S.jackpotToCount > 0) return;
    if (S.slotCounter < 50) {
        S.slotCounter += 1;
        return;
    }
    // The bonus goes through the same count-up as the wins, so StepCameraBack returns at once and
    // the camera stays until it is counted. For 500 that takes 300 calls of CountUpJackpot: 100 by
    // 3 down to 200, then 200 by 1.
    S.jackpotToCount += kFinalBonusMedals;
    S.slotState = kSlotCameraBack;
    S.slotCounter = 0;
    StepCameraBack();
}

void StepRoulette()
{
    const int pocket = DiscPocketUnderBall();
    // The pocket counts only once TurnRouletteDisc has marked the ball caught. Leaving
    // kSlotRoulette below keeps the same catch from being added twice.
    if (pocket < 0 || S.ballState != kBallCaught) return;
    const int win = RoulettePocketWin(pocket);
    if (win != kJackpotPocket) {
        // kJackpotPocket is a marker, not an amount, so it must never be added. A second jackpot
        // pocket in the same mode adds nothing.
        S.jackpotToCount += win;
    } else if (S.jackpotTaken == 0) {
        S.jackpotToCount += S.jackpotPool;
        S.jackpotPool = 0;
        S.jackpotTaken = 1;
        gameWork.stats.jackpotPoolsWon += 1;
    }
    S.slotCounter = 0;
    if (S.ballStock > 0) {
        S.slotState = kSlotBallWait;
    } else {
        S.slotState = kSlotFinalBonus;
        StepFinalBonus();
    }
}

void StepBallCue()
{
    // The length of the cue sets this wait, an outside reading that a replay has to be given
    // again. The launch itself is carried out by StepRouletteBall.
    if (IsEffectPlaying(kEffectRouletteCue)) return;
    S.ballState = kBallLaunch;
    gameWork.stats.rouletteBalls += 1;
    S.slotState = kSlotRoulette;
    StepRoulette();
}

void StepJackpotPayout()
{
    // The queue is emptied elsewhere; one that ended below zero is set to 0 at the end, so the
    // next payout does not start in debt.
    if (S.payoutQueue >= 1) return;
    S.messageIndex = 0;
    S.slotState = kSlotIdle;
    S.boardPosition = 0;
    if (S.jackpotTaken == 1) S.jackpotAccumulator += 1000;
    S.ballStock += 1;
    ChangeMusic(kMusicNormal);
    if (S.payoutQueue < 0) S.payoutQueue = 0;
}

// ---- Fever game -----------------------------------------------------------

void StepFever()
{
    // Phases that fall through do the next phase's first step in the same frame, so the frame
    // counts depend on it. The first curtain, for example, goes from 16 to 512 in 31 frames, and
    // the next call already opens the second to 16.
    switch (S.feverPhase) {
    case kFeverStart:
        S.feverTimer = 0;
        S.feverWidthB = 0;
        S.feverPhase = kFeverFirstCurtain;
        S.feverWidthA = 16;
        break;
    case kFeverFirstCurtain:   // first curtain opens
        if (S.feverWidthA < 512) {
            S.feverWidthA += 16;
            break;
        }
        S.feverPhase = kFeverSecondCurtain;
        [[fallthrough]];
    case kFeverSecondCurtain:   // second curtain opens
        if (S.feverWidthB < 512) {
            S.feverWidthB += 16;
            break;
        }
        S.feverPhase = kFeverCurtainsClose;
        [[fallthrough]];
    case kFeverCurtainsClose:   // both close after 200 frames
        S.feverTimer += 1;
        // Both widths are 512 here, so closing by 16 takes 32 frames, timer values 200 to 231, and
        // testing feverWidthA alone is enough.
        if (S.feverTimer >= 200) {
            S.feverWidthA -= 16;
            S.feverWidthB -= 16;
        }
        if (S.feverWidthA > 0) break;
        S.feverPhase = kFeverTitle;
        S.feverTimer = 0;
        // The width now serves as a countdown through the title and the fever time: 255 falls by 5
        // to 0 in the first 51 frames of kFeverTime.
        S.feverWidthA = 255;
        S.feverWidthB = 0;
        S.feverClock = 0;
        [[fallthrough]];
    case kFeverTitle:   // title
        S.feverTimer += 1;
        if (S.feverTimer < 80) break;
        S.feverPhase = kFeverTime;
        S.feverTimer = 0;
        S.feverCount = 0;
        [[fallthrough]];
    case kFeverTime:   // the fever time: 750 frames
        if (S.feverWidthA > 0) S.feverWidthA -= 5;
        S.feverClock += kFeverClockStep;
        if (S.feverClock >= kFeverClockEnd) {
            S.feverPhase = kFeverClosingCurtain;
            S.feverTimer = 0;
            S.feverWidthA = 16;
        }
        break;
    case kFeverClosingCurtain:   // closing curtain
        if (S.feverWidthA < 512) {
            S.feverWidthA += 16;
            break;
        }
        S.feverTimer += 1;
        if (S.feverTimer < 31) break;
        S.feverPhase = kFeverMultiplierChance;
        S.feverTimer = 0;
        S.feverTimer += 1;
        break;
    case kFeverMultiplierChance:   // multiplier chance
        if (S.feverTimer < 31) {
            S.feverTimer += 1;
            break;
        }
        S.feverPhase = kFeverMultiplierRoulette;
        S.feverTimer = 0;
        [[fallthrough]];
    case kFeverMultiplierRoulette: {   // multiplier roulette, stopped with Space
        // Read once and kept, because the multiplier still moves one last time in the frame that
        // stops it.
        const bool stopped = IsKeyPressed(kKeySpace);
        if (stopped) {
            S.feverPhase = kFeverMultiplierStopped;
            S.feverTimer = 0;
        }
        S.feverMultiplier += 1 + RandomUpTo(1);
        // A step past the end lands on 0 whatever the overshoot, so the index stays within 0 to
        // kFeverMultiplierSteps - 1.
        if (S.feverMultiplier > kFeverMultiplierSteps - 1) S.feverMultiplier = 0;
        if (!stopped) break;
        [[fallthrough]];
    }
    case kFeverMultiplierStopped:
        if (S.feverTimer < 36) {
            S.feverTimer += 1;
            break;
        }
        S.feverPhase = kFeverSum;
        S.feverTimer = 1;
        break;
    case kFeverSum:
        if (S.feverTimer <= 50) {
            S.feverTimer += 1;
            break;
        }
        {
            // The index counts from 0, hence the + 1: index 2 with 10 catches pays 30 times
            // kFeverMedalsPerCatch. feverCount stays as it is until the next title ends.
            const int paid = (S.feverMultiplier + 1) * S.feverCount * kFeverMedalsPerCatch;
            S.payoutQueue += paid;
            gameWork.stats.feverPaid += paid;
        }
        S.feverTimer = 0;
        S.feverPhase = kFeverStart;
        S.slotState = kSlotPayingOut;
        ChangeMusic(kMusicNormal);
        break;
    default:
        break;
    }
}

}  // namespace

int DiscPocketUnderBall()
{
    // Works in tenths of a degree: pockets lie 22.5 degrees apart, the first at 11.5. A disc at
    // 34.0 gives 340 - 115 = 225, pocket 1; at 34.5 it gives 230, between pockets. The fallback 1
    // is no multiple of 225, so it also reads as no pocket.
    const int32_t v = TruncateOr(S.discAngle * 10.0f - 115.0f, 1);
    if (v % 225 != 0) return -1;
    const int pocket = v / 225;
    return (pocket >= 0 && pocket < 16) ? pocket : -1;
}

int RoulettePocketWin(int pocket)
{
    // Any other number, including the -1 of DiscPocketUnderBall, wins 0.
    return (pocket >= 0 && pocket < 16) ? kPocketWins[pocket] : 0;
}

void StepBonusSequence()
{
    switch (S.slotState) {
    case kSlotPusherRetreat: StepPusherRetreat(); break;
    case kSlotLiftRising: StepLiftRising(); break;
    case kSlotBallRising: StepBallRising(); break;
    case kSlotCameraToRoulette: StepCameraToRoulette(); break;
    case kSlotBallWait: StepBallWait(); break;
    case kSlotBallCue: StepBallCue(); break;
    case kSlotRoulette: StepRoulette(); break;
    case kSlotCameraBack: StepCameraBack(); break;
    case kSlotFinalBonus: StepFinalBonus(); break;
    case kSlotJackpotPayout: StepJackpotPayout(); break;
    case kSlotFever: StepFever(); break;
    default: break;
    }
}

void StepRouletteBall()
{
    if (S.ballState != kBallNone) {
        // The place comes from the angle and radius the previous call left, so it trails them by
        // one call. Angle 270 with radius 112 puts the ball at x 320, z 1188.
        const double o = S.ballOrbitAngle * kDegreesToRadians;
        S.ballX = 320 - std::cos(o) * S.ballRadius;
        S.ballZ = 1300 + std::sin(o) * S.ballRadius;
    }
    switch (S.ballState) {
    case kBallLaunch:
        S.ballState = kBallRolling;
        S.ballSpeed = 5;
        S.ballOrbitAngle = 90;
        S.ballRadius = 172;
        S.ballY = -35;
        [[fallthrough]];
    case kBallRolling:
        // Both must hold: the radius shrinks by 0.1 a frame, about 600 frames from 172 to 112, and
        // the ball rests only at 270, the place the pocket test is made for.
        if (S.ballRadius <= 112 && S.ballOrbitAngle >= 269.2) {
            S.ballState = kBallSettled;
            S.ballOrbitAngle = 270;
        } else {
            S.ballOrbitAngle += S.ballSpeed;
        }
        // The random draw is part of the replayed sequence: adding, dropping or moving one changes
        // every later draw.
        if (S.ballSpeed > 0.8) S.ballSpeed -= 0.008 + 0.001 * RandomUpTo(1);
        if (S.ballRadius >= 112) {
            S.ballRadius -= 0.1;
            S.ballY -= 0.025;
        }
        if (S.ballOrbitAngle >= 360) S.ballOrbitAngle = 0;
        if (IsKeyPressed(kKeyF1)) S.ballOrbitAngle = 0;
        break;
    case kBallCaught:
        // From about 112 the ball sinks inwards in some nine frames before its 3000 ms wait
        // begins.
        if (S.ballRadius >= 90) {
            S.ballRadius -= 2.5;
            break;
        }
        S.ballLeaveTime = RuleClock();
        S.ballState = kBallLeaving;
        [[fallthrough]];
    case kBallLeaving:
        if (RuleElapsed(S.ballLeaveTime) >= 3000) {
            S.ballState = kBallNone;
            S.ballY = -1000;
        }
        break;
    default:
        break;
    }
}

// How long a leaving ball had waited is not saved: it waits the whole 3000 ms
// again, measured on this run's clock.
void ResumeRouletteDeparture()
{
    if (S.ballState == kBallLeaving) S.ballLeaveTime = RuleClock();
}

void TurnRouletteDisc()
{
    if (S.ballState == kBallNone) {
        S.discAngle += 0.5;
    } else {
        const bool aligned = DiscPocketUnderBall() >= 0;
        if (S.ballState > kBallRolling && aligned) S.ballState = kBallCaught;
        // A disc under a resting ball stands still once a pocket is aligned; before that, or while
        // the ball is launched or rolling, it turns on.
        if (!aligned || S.ballState == kBallLaunch || S.ballState == kBallRolling) {
            // Every step is a multiple of 0.5, as are the pocket angles. Below radius 122 the step
            // is exactly 0.5, so no pocket can be jumped over while a resting ball waits for one.
            S.discAngle += S.ballRadius >= 122 ? 0.5 * (1 + RandomUpTo(5)) : 0.5;
        }
    }
    if (S.discAngle >= 360) S.discAngle = 0;
}

void CountUpJackpot()
{
    if (S.jackpotToCount > 0) {
        // Steps of 3 are taken only from 201 up, so the rest never falls below zero: 201 becomes
        // 198, then goes down by ones to exactly 0.
        const int step = S.jackpotToCount < 201 ? 1 : 3;
        S.jackpotToCount -= step;
        S.jackpotCounted += step;
    }
    // Medals above the limit are lost, not put off: they have already left jackpotToCount, and
    // StepCameraBack pays jackpotCounted.
    if (S.jackpotCounted > kCounterLimit) S.jackpotCounted = kCounterLimit;
}
