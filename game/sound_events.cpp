// sound_events.cpp - effect and music calls of the game.
#include "game/sound_events.h"

#include "engine/sound/music.h"
#include "engine/sound/sound.h"
#include "game/game_state.h"
#include "game/journal.h"

namespace {
Handle EffectHandle(Effect effect)
{
    // Numbers start at 1, so 0 or 13 gives kInvalidHandle without indexing the handle array.
    return (effect >= 1 && effect <= kEffectCount) ? gameWork.assets.sound[effect] : kInvalidHandle;
}
}  // namespace

void PlayEffect(Effect effect)
{
    PlaySoundHandle(EffectHandle(effect), 1, 1);
}

void PlayEffectLooped(Effect effect)
{
    PlaySoundHandle(EffectHandle(effect), 3, 1);
}

void StopEffect(Effect effect)
{
    StopSound(EffectHandle(effect));
}

bool IsEffectPlaying(Effect effect)
{
    // Exactly 1 counts as playing; any other answer, such as -1, reaches the rule as false.
    return RuleEffectPlaying(IsSoundPlaying(EffectHandle(effect)) == 1);
}

void ChangeMusic(const char* path)
{
    StopBackgroundMusic();
    PlayBackgroundMusic(path, 3);
    // Set whether or not the piece started, since the play call's result is not checked.
    gameWork.music = path;
}
