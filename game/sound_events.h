// sound_events.h - the game's effects and music.
//
// Effects are the files "image\\kouka1.wav" to "image\\kouka12.wav". A wait
// on an effect ends when the engine does not report it playing, so a missing
// file or no sound device never holds the game.
#pragma once

// The effects by number: effect n is the file "image\\kouka<n>.wav".
enum Effect : int {
    kEffectDrop = 1,          // the player drops a medal
    kEffectMedalWon = 2,      // a medal falls off the front
    kEffectPayoutLeft = 3,    // a paid-out medal enters from the left (played quietly)
    kEffectSpin = 4,          // a spin starts; the reels spin freely until it ends
    kEffectReelStop = 5,
    kEffectReach = 6,         // reels 1 and 3 agree; looped, the whole ball lift
    kEffectReelTick = 7,      // the slowly turning middle reel passes a symbol
    kEffectRevival = 8,       // revival and line-shift cue
    kEffectFanfare = 9,       // slot and board prizes; payouts wait while it plays
    kEffectBallWon = 10,      // a bonus ball falls off the front
    kEffectChallenge = 11,    // the press challenge, looped until it ends
    kEffectRouletteCue = 12,  // before each roulette ball in jackpot mode
};
constexpr int kEffectCount = 12;

void PlayEffect(Effect effect);          // once, from the top
void PlayEffectLooped(Effect effect);    // repeats until StopEffect
void StopEffect(Effect effect);
bool IsEffectPlaying(Effect effect);
void ChangeMusic(const char* path);   // stops the current piece, loops the new one

constexpr const char* kMusicJackpotMode = "image\\music1.mid";
constexpr const char* kMusicJackpotPayout = "image\\music2.mid";
constexpr const char* kMusicNormal = "image\\music3.mid";
constexpr const char* kMusicFever = "image\\music4.mid";
