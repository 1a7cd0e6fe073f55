// mixer.h - the sound-buffer stand-in: secondary buffers mixed into one
// output device (44100 Hz, 2 channels, signed 16-bit).
//
// A buffer holds PCM of any rate, 8 or 16 bits, mono or stereo; duplicates
// share one copy of the data. Each has a play cursor, a loop flag, a volume
// in hundredths of a decibel (-10000 silent), a pan and a frequency. Mixing
// happens in the output device's callback, under the device lock, which
// every change from the game's thread takes too. Without an output device
// the mixer can still run "offline": MixerRender produces the mix into
// memory (tests and diagnosis).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PcmFormat {
    int sampleRate;
    int channels;        // 1 or 2
    int bitsPerSample;   // 8 or 16
    int BlockAlign() const { return channels * bitsPerSample / 8; }
};

constexpr int kMixerRate = 44100;
constexpr int kMixerChannels = 2;

bool MixerStart(bool withDevice, std::string& error);   // withDevice false: offline only
void MixerStop();
bool MixerRunning();
std::string MixerDeviceName();

// The buffer's id, or -1. pcm null: silence, to be written later (a stream's ring).
int MixerCreateBuffer(const PcmFormat& format, const void* pcm, size_t bytes);
int MixerDuplicateBuffer(int buffer);                                          // shares the data
// Copies into the buffer's data at offset, wrapping at its end (stream rings;
// not for buffers that have duplicates).
bool MixerWriteBuffer(int buffer, size_t offset, const void* bytes, size_t size);
void MixerReleaseBuffer(int buffer);
bool MixerPlay(int buffer, bool loop);
bool MixerStopBuffer(int buffer);
bool MixerIsPlaying(int buffer);
size_t MixerGetPosition(int buffer);                    // play cursor in bytes
bool MixerSetPosition(int buffer, size_t bytes);
bool MixerSetVolume(int buffer, int hundredthsOfDecibel);

// A second source mixed in after the buffers (the music synthesizer): it adds
// `frames` stereo float frames to `mix`.
using MixerSource = void (*)(float* mix, int frames, void* user);
void MixerSetSource(MixerSource source, void* user);

// The player's levels: a gain (0..1) on the sum of the buffers (the effects)
// and one on the source (the music), applied after each buffer's own volume.
// They scale the samples only; the output device's own level is not touched.
void MixerSetGroupGains(float effects, float music);

// Mixes the next frames into interleaved stereo 16-bit samples (offline use,
// or the device callback).
void MixerRender(int16_t* out, int frames);
// Runs f under the lock that the device callback holds while mixing.
void MixerLocked(void (*f)(void*), void* user);
