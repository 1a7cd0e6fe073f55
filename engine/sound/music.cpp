// music.cpp - background music while no music device exists.
#include "engine/sound/music.h"

int PlayBackgroundMusic(const char*, int)
{
    return -1;
}

int StopBackgroundMusic()
{
    return 0;
}
