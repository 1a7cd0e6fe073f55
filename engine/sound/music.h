// music.h - background music.
//
// One piece plays at a time. Until a music device exists PlayBackgroundMusic
// fails with -1 and StopBackgroundMusic has nothing to stop.
#pragma once

int PlayBackgroundMusic(const char* path, int playType); // 0 or -1; playType 3 loops
int StopBackgroundMusic();                              // 0
