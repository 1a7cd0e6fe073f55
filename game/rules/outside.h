// outside.h - what the rules read from outside themselves and what they make
// happen there: the clock, whether an effect still plays, and the effects and
// music the show plays.
//
// The rules call nothing outside engine/core. The show installs what plays
// (SetRuleShow): it plays each event as the rules make it and says whether
// an effect still plays. A journal installs a filter between the live
// readings and the rules (SetRuleReadingFilter): a recording writes each
// reading, a replay answers it from the journal. Without a show nothing
// plays and no effect is ever playing (the simulator, the tests), so a wait
// on an effect ends at once; without a filter the rules read the engine's
// clock.
//
// Effects are the files "image\\kouka1.wav" to "image\\kouka12.wav".
#pragma once

#include <cstdint>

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

constexpr const char* kMusicJackpotMode = "image\\music1.mid";
constexpr const char* kMusicJackpotPayout = "image\\music2.mid";
constexpr const char* kMusicNormal = "image\\music3.mid";
constexpr const char* kMusicFever = "image\\music4.mid";

// What the rules make happen, in the order they make it.
enum class ShowEventKind : int {
    PlayEffect,     // once, from the top
    LoopEffect,     // repeats until stopped
    StopEffect,
    StopEffects,    // every effect (the machine started again)
    EffectVolume,   // `effect` plays at `volume` (0..255) from now on
    StartMusic,     // `music` loops
    ChangeMusic,    // the current piece stops, `music` loops
};
struct ShowEvent {
    ShowEventKind kind;
    Effect effect;
    int volume;
    const char* music;
};

struct RuleShow {
    bool (*effectPlaying)(Effect effect);
    void (*play)(const ShowEvent& event);
};
void SetRuleShow(const RuleShow* show);   // nullptr: nothing plays

struct RuleReadingFilter {
    int32_t (*clock)(int32_t live);
    bool (*effectPlaying)(bool live);
};
void SetRuleReadingFilter(const RuleReadingFilter* filter);   // nullptr: the live readings

// The rules' side.
int32_t RuleClock();                  // the millisecond clock, 0 .. 2^31 - 1
int32_t RuleElapsed(int32_t since);   // RuleClock() - since, modulo 2^31
bool IsEffectPlaying(Effect effect);
void PlayEffect(Effect effect);
void PlayEffectLooped(Effect effect);
void StopEffect(Effect effect);
void StopAllEffects();
void SetEffectVolume(Effect effect, int volume);
void StartMusic(const char* path);    // loops the piece; gameWork.music remembers it
void ChangeMusic(const char* path);   // stops the current piece, loops the new one
