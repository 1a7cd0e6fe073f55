// frame.cpp - the order of the rules' steps within a frame.
#include "game/rules/frame.h"

#include "engine/core/time_random.h"
#include "game/rules/bonus.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/outside.h"
#include "game/rules/slot.h"
#include "game/rules/table.h"

// Runs the rule steps of one playing frame in a fixed order on the shared gameState and gameWork.
// EnterPlay picks the music from the saved state, fever taking precedence over the jackpot square,
// and raises waitsToResume, which the next StepPlayingFrame consumes. Drawing then changes state
// through StepDrawnStates, and EndPlayingFrame closes the frame.
const char* StartupMusic()
{
    if (gameState.slotClass == kClassFever) return kMusicFever;
    if (gameState.boardPosition == kBoardJackpotSquare) return kMusicJackpotMode;
    return kMusicNormal;
}

void EnterPlay()
{
    ApplyStartupDefaults();
    gameWork.waitsToResume = 1;
    SetEffectVolume(kEffectPayoutLeft, 20);
    StartMusic(StartupMusic());
    gameWork.gamePhase = kGamePhasePlaying;
}

void RestartMachine()
{
    StopAllEffects();
    // The reset zeroes all of gameWork, so the statistics are carried across in a copy. EnterPlay
    // has to follow it, or waitsToResume, the music and the playing phase would be wiped.
    const GameStats stats = gameWork.stats;
    ResetGameWork();
    gameWork.stats = stats;
    EnterPlay();
}

bool IsCreditOut()
{
    const GameState& s = gameState;
    return s.credit <= 0 && s.payoutQueue <= 0 && s.stock <= 0 && s.slotState == kSlotIdle;
}

void StepPlayingFrame()
{
    if (gameWork.waitsToResume) {   // saved clock readings, taken again on the first frame's clock
        ResumeChallenge();
        ResumeRouletteDeparture();
        gameWork.waitsToResume = 0;
    }
    StepTable();
    StepRouletteBall();
    StepSlotMachine();
    SpawnPayoutMedals();
    // Tested after StepRouletteBall, so a ball launched here takes its first step next frame; a
    // ball already in play is left alone.
    if (gameState.ballState == kBallNone && IsKeyPressed(kKeyF5)) gameState.ballState = kBallLaunch;
}

DrawnStates StepDrawnStates()
{
    DrawnStates drawn{gameState.discAngle, 0, 0};
    TurnRouletteDisc();
    LimitCredit();
    if (gameWork.challengeImageShown == 1) {   // the trembling picture's offsets, drawn first for y
        const int y = RandomUpTo(20);
        const int x = RandomUpTo(20);
        drawn.challengeX = x - 10;
        drawn.challengeY = y - 10;
    }
    if (IsJackpotRoulette(gameState.slotState)) CountUpJackpot();
    return drawn;
}

void EndPlayingFrame()
{
    RunTestKeys();
    // SaveDamageOf rejects a payoutQueue below 0, so this follows the test keys and ends the
    // frame: -2 becomes 0.
    if (gameState.payoutQueue < 0) gameState.payoutQueue = 0;
}

bool AsksForSpace()
{
    const GameState& s = gameState;
    const bool challenge = s.slotState == kSlotStopping && s.slotPresentation == kPresentChallenge &&
                           (s.slotStage == kChallengeStagePressing || s.slotStage == kChallengeStageShown);
    const bool multiplier = s.slotState == kSlotFever && s.feverPhase == kFeverMultiplierRoulette;
    return challenge || multiplier;
}
