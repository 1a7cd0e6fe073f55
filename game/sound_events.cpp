// sound_events.cpp - effect and music calls of the game.
#include "game/sound_events.h"

#include "engine/sound/music.h"
#include "engine/sound/sound.h"
#include "game/game_state.h"

namespace {
Handle EffectHandle(int number)
{
    return (number >= 1 && number <= 12) ? gameWork.assets.sound[number] : kInvalidHandle;
}
}  // namespace

void PlayEffect(int number)
{
    PlaySoundHandle(EffectHandle(number), 1, 1);
}

void PlayEffectLooped(int number)
{
    PlaySoundHandle(EffectHandle(number), 3, 1);
}

void StopEffect(int number)
{
    StopSound(EffectHandle(number));
}

bool IsEffectPlaying(int number)
{
    return IsSoundPlaying(EffectHandle(number)) == 1;
}

void ChangeMusic(const char* path)
{
    StopBackgroundMusic();
    PlayBackgroundMusic(path, 3);
    gameWork.music = path;
}
