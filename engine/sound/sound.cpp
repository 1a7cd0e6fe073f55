// sound.cpp - sound operations while no sound system runs.
#include "engine/sound/sound.h"

Handle LoadSoundFile(const char*, int, int)
{
    return kInvalidHandle;
}

int PlaySoundHandle(Handle, int, int)
{
    return -1;
}

int StopSound(Handle)
{
    return -1;
}

int IsSoundPlaying(Handle)
{
    return -1;
}

int SetSoundVolume(int, Handle)
{
    return -1;
}
