// music.h - background music: one piece at a time, from Standard MIDI Files,
// played by the sequencer stand-in (engine/platform/midi) into the mixer and
// restarted at its end when looping.
#pragma once

#include <cstddef>

#include "engine/core/handle.h"
#include "engine/core/paths.h"

int PlayBackgroundMusic(const GamePath& path, int playType); // 0 or -1; playType 3 loops, 0 waits for the end
int StopBackgroundMusic();                              // 0

Handle LoadMusicMem(const void* data, size_t size);     // handle or -1
int PlayMusicHandle(Handle music, int playType);         // 0 or -1
int StopMusicHandle(Handle music);                       // 0 or -1
int IsMusicPlaying(Handle music);                        // 1, 0, or -1
int DeleteMusicHandle(Handle music);                     // 0 or -1
int InitMusicMem();                                      // deletes every music handle

void MusicService();             // from PumpMessages: a looping piece that ended starts again
void TerminateMusic();           // sound-system end: handles deleted, the synthesizer released
