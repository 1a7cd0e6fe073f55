// mixer_device_sdl.cpp - the mixer's output through one SDL audio device.
#include "engine/platform/audio/mixer_device.h"

#include <SDL.h>

namespace {

// Lets SDL's audio thread pull the mix: Callback hands each request to the fill function, which is
// stored before the device opens. A non-zero g_device marks an open device.
SDL_AudioDeviceID g_device = 0;
MixerFill g_fill = nullptr;

void Callback(void*, Uint8* stream, int length)
{
    // The length is in bytes and a stereo 16-bit frame takes 4, so 4096 bytes ask for 1024 frames.
    g_fill(reinterpret_cast<int16_t*>(stream), length / 4);
}

}  // namespace

bool MixerDeviceOpen(MixerFill fill, std::string& name, std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    g_fill = fill;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    // With no changes allowed, SDL converts for the hardware itself and the callback keeps the
    // wanted format.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_device) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    name = driver ? driver : "audio";
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void MixerDeviceClose()
{
    if (!g_device) return;
    SDL_CloseAudioDevice(g_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device = 0;
}
