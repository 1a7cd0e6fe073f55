// sounds.cpp - the rules' effect and music events played through the engine.
#include "game/show/sounds.h"

#include "engine/sound/music.h"
#include "engine/sound/sound.h"
#include "game/show/assets.h"

namespace {

// Turns the rules' show events into engine sound calls. PlayRuleEventsAloud registers a pair of
// functions with the rules: Play carries out an event, and EffectPlaying reports whether an effect
// is still sounding. Both find an effect's sound through EffectHandle, which gives the invalid
// handle for a number outside 1 to kEffectCount.
Handle EffectHandle(Effect effect)
{
    return (effect >= 1 && effect <= kEffectCount) ? gameAssets.sound[effect] : kInvalidHandle;
}

bool EffectPlaying(Effect effect)
{
    return IsSoundPlaying(EffectHandle(effect)) == 1;
}

GamePath MusicPath(const char* music)
{
    // A null name is replaced by an empty one, so GamePath is never built from a null pointer.
    return GamePath(music ? music : "");
}

void Play(const ShowEvent& event)
{
    switch (event.kind) {
    case ShowEventKind::PlayEffect: PlaySoundHandle(EffectHandle(event.effect), 1, 1); break;
    case ShowEventKind::LoopEffect: PlaySoundHandle(EffectHandle(event.effect), 3, 1); break;
    case ShowEventKind::StopEffect: StopSound(EffectHandle(event.effect)); break;
    case ShowEventKind::StopEffects:
        for (Handle sound : gameAssets.sound) {
            if (sound != kInvalidHandle) StopSound(sound);
        }
        break;
    case ShowEventKind::EffectVolume: SetSoundVolume(event.volume, EffectHandle(event.effect)); break;
    case ShowEventKind::StartMusic: PlayBackgroundMusic(MusicPath(event.music), 3); break;
    case ShowEventKind::ChangeMusic:
        // The running music is stopped before the new one starts; StartMusic makes no such stop.
        StopBackgroundMusic();
        PlayBackgroundMusic(MusicPath(event.music), 3);
        break;
    }
}

constexpr RuleShow kAloud{EffectPlaying, Play};

}  // namespace

void PlayRuleEventsAloud()
{
    // Passes an address, which stays valid because kAloud has static storage; a local table would
    // be gone on return.
    SetRuleShow(&kAloud);
}
