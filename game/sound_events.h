// sound_events.h - the game's effects (by number, 1 to 12) and music.
//
// Effects are the files "image\\kouka1.wav" to "image\\kouka12.wav". A wait
// on an effect ends when the engine does not report it playing, so a missing
// file or no sound device never holds the game.
#pragma once

void PlayEffect(int number);          // once, from the top
void PlayEffectLooped(int number);    // repeats until StopEffect
void StopEffect(int number);
bool IsEffectPlaying(int number);
void ChangeMusic(const char* path);   // stops the current piece, loops the new one

constexpr const char* kMusicJackpotMode = "image\\music1.mid";
constexpr const char* kMusicJackpotPayout = "image\\music2.mid";
constexpr const char* kMusicNormal = "image\\music3.mid";
constexpr const char* kMusicFever = "image\\music4.mid";
