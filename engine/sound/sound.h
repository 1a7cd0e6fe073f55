// sound.h - sound effects behind handles.
//
// Until a sound system has been started every operation fails with -1, which
// is what the game sees on a machine without an audio device: it runs silent
// and its waits on sounds end at once (a sound that is not known to be
// playing counts as ended).
#pragma once

#include "engine/core/handle.h"

Handle LoadSoundFile(const char* path, int bufferCount, int repeatCount); // handle or -1
int PlaySoundHandle(Handle sound, int playType, int restartFromTop);      // 0 or -1
int StopSound(Handle sound);                                              // 0 or -1
int IsSoundPlaying(Handle sound);                                         // 1, 0, or -1
int SetSoundVolume(int volume, Handle sound);                             // 0 or -1
