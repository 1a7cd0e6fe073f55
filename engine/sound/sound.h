// sound.h - sound effects behind handles.
//
// A sound is decoded whole to PCM once, at load, and kept in up to ten
// playback buffers that share the data; plays rotate over the buffers so that
// a frequently fired effect overlaps itself. Without a sound system every
// operation fails with -1, which is what the game sees on a machine without
// an audio device: it runs silent, and its waits on sounds end at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/handle.h"
#include "engine/core/paths.h"

Handle LoadSoundFile(const GamePath& path, int bufferCount, int repeatCount); // handle or -1
Handle LoadSoundFromMemory(const void* data, size_t size, int bufferCount); // handle or -1
int PlaySoundHandle(Handle sound, int playType, int restartFromTop);      // 0 or -1
int StopSound(Handle sound);                                              // 0 or -1
int IsSoundPlaying(Handle sound);                                         // 1, 0, or -1
int SetSoundVolume(int volume, Handle sound);                             // 0 or -1
int DeleteSoundHandle(Handle sound);                                      // 0 or -1
int InitSoundMem();                                                       // deletes every sound handle

// Stream sounds: one six-second ring buffer fed from up to three sources that
// follow each other (each repeated repeatCount more times, -1 without end; a
// looping play, type 3, starts again with the first after the last). The
// StreamService, run from every PumpMessages, keeps the written data 3 to 4
// seconds ahead of the play cursor and stops the sound after the end of its
// data. LoadSoundFile makes a stream sound of one source under data types 2
// and 3 (the file's bytes are read whole either way); type 0 decodes whole.
Handle MakeStreamSoundHandle();                                           // handle or -1
int AddSreamSound(Handle sound, const void* data, size_t size, int repeatCount);   // 0 or -1
void StreamService();
int SetCreateSoundDataType(int type);                                     // 0, 2 or 3; 0 or -1
int GetCreateSoundDataType();

// Engine start-up and shutdown steps.
int InitializeSoundSystem();     // 0, or -1 (the engine then runs silent)
void TerminateSoundSystem();
bool IsSoundSystemRunning();

// The player's levels, 0..100 each, and a mute: the effects and the music,
// each scaled by the master level. They hold across starts of the sound
// system (set them before or after) and scale the mix only: the audio
// device's own level is never touched. Out-of-range levels are clamped.
struct PlayerSoundLevels {
    int master = 100;
    int music = 100;
    int effects = 100;
    bool mute = false;
};
void SetPlayerSoundLevels(const PlayerSoundLevels& levels);
// The gain (0..1) of a level pair: the product of the two levels, squared,
// so that equal steps of the level sound like equal steps of loudness.
float PlayerLevelGain(int master, int level);

// The attenuation of a game volume 0..255 in hundredths of a decibel.
int VolumeToAttenuation(int volume);

// Decoded PCM of a sound file: format and samples (the WAV reader of the engine).
struct DecodedSound {
    int sampleRate;
    int channels;
    int bitsPerSample;
    const uint8_t* pcm;     // points into the file image
    size_t pcmSize;
};
// PCM WAV: "RIFF", "WAVE", then "fmt " first (format tag 1), chunks skipped to "data".
bool ReadPcmWave(const uint8_t* data, size_t size, DecodedSound& sound);
// The playback buffers of a sound (mixer ids), for diagnosis and tests.
int GetSoundBufferCount(Handle sound);
