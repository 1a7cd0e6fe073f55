// frame.cpp - the order of the game's steps within a frame.
#include "game/frame.h"

#include <algorithm>

#include "engine/core/time_random.h"
#include "engine/sound/music.h"
#include "engine/sound/sound.h"
#include "game/bonus.h"
#include "game/game_state.h"
#include "game/journal.h"
#include "game/keys.h"
#include "game/slot.h"
#include "game/sound_events.h"
#include "game/table.h"

// Steps one playing frame in a fixed order and does the arithmetic that paces and measures frames.
// EnterPlay applies the start-up defaults and sets waitsToResume, and the first StepPlayingFrame
// takes that flag to resume saved waits before any rule runs. StepDrawnStates then makes the state
// changes tied to drawing, and EndPlayingFrame closes the journal's frame. The pacing functions
// keep no state of their own; the sample and backoff structs carry theirs from call to call.
const char* StartupMusic()
{
    if (gameState.slotClass == kClassFever) return kMusicFever;
    if (gameState.boardPosition == kBoardJackpotSquare) return kMusicJackpotMode;
    return kMusicNormal;
}

FramePace PaceFrame(int32_t periodStart, int32_t now)
{
    // Unsigned subtraction masked to 31 bits gives the true small difference even when the clock
    // wraps between the readings. With periodStart 1000, now 1030 gives a wait of 20 and a next
    // start of 1050; now 1060 gives 0 and 1060.
    const int32_t elapsed = static_cast<int32_t>((static_cast<uint32_t>(now) - static_cast<uint32_t>(periodStart)) & 0x7FFFFFFFu);
    if (elapsed > kFrameMilliseconds) return FramePace{0, now};
    return FramePace{kFrameMilliseconds - elapsed, (periodStart + kFrameMilliseconds) & 0x7FFFFFFF};
}

double FrameRateSample::Figure(int32_t periodStart)
{
    // After a 60-frame boundary sample holds a start time, not a length; this turns it into a
    // length before the division below uses it.
    if (frames == 0) sample = (periodStart - sample) & 0x7FFFFFFF;
    const double figure = 1000.0 / (sample != 0 ? sample : 1);
    frames += 1;
    if (frames == 60) {
        sample = periodStart;
        frames = 0;
    }
    return figure;
}

int DisplayFramesPerRuleFrame(int refreshRate)
{
    const int rate = refreshRate <= 0 ? 60 : refreshRate > kLargestDisplayRate ? kLargestDisplayRate : refreshRate;
    // Rounds to the nearest whole frame: 60 Hz gives 3500 / 1000 = 3, and 144 Hz gives 7700 / 1000
    // = 7.
    const int frames = (rate * kFrameMilliseconds + 500) / 1000;
    return frames < 1 ? 1 : frames;
}

int32_t DisplayFrameTime(int k, int frames)
{
    return kFrameMilliseconds * k / frames;
}

bool DisplayFrameFits(int k, int frames, int32_t elapsed, int32_t cost)
{
    return k < frames && elapsed + cost <= DisplayFrameTime(k, frames);
}

void DisplayFrameBackoff::RuleFrame(bool overran)
{
    // Overruns during the pause are not counted. An overrun within 100 rule frames of its end
    // doubles the length, 20 to 40 to 80; a later one starts again at 20.
    if (left > 0) {
        if (--left == 0) sinceBack = 0;
        return;
    }
    if (sinceBack <= kSoon) sinceBack += 1;
    if (!overran) return;
    length = sinceBack <= kSoon ? std::min(length * 2, kLongest) : kShortest;
    left = length;
}

void DisplayRateSample::RuleFrame()
{
    ruleFrames += 1;
    if (ruleFrames < 60) return;
    perRuleFrame = shown / 60.0;
    ruleFrames = 0;
    shown = 0;
}

void EnterPlay()
{
    ApplyStartupDefaults();
    gameWork.waitsToResume = 1;
    SetSoundVolume(20, gameWork.assets.sound[kEffectPayoutLeft]);
    PlayBackgroundMusic(StartupMusic(), 3);
    gameWork.music = StartupMusic();
    gameWork.gamePhase = kGamePhasePlaying;
}

void RestartMachine()
{
    JournalRestart();
    for (Handle sound : gameWork.assets.sound) {
        if (sound != kInvalidHandle) StopSound(sound);
    }
    // ResetGameWork clears all of gameWork, so the loaded handles and the statistics are copied
    // out first and put back before EnterPlay uses them.
    const GameAssets assets = gameWork.assets;
    const GameStats stats = gameWork.stats;
    ResetGameWork();
    gameWork.assets = assets;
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
    // Tested after StepRouletteBall, so a launched ball takes its first step in the next frame.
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
    if (gameState.payoutQueue < 0) gameState.payoutQueue = 0;
    EndJournalFrame();
}

bool AsksForSpace()
{
    const GameState& s = gameState;
    const bool challenge = s.slotState == kSlotStopping && s.slotPresentation == kPresentChallenge &&
                           (s.slotStage == kChallengeStagePressing || s.slotStage == kChallengeStageShown);
    const bool multiplier = s.slotState == kSlotFever && s.feverPhase == kFeverMultiplierRoulette;
    return challenge || multiplier;
}
