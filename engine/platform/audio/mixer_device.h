// mixer_device.h - the output device under the mixer: 44100 Hz, 2 channels,
// signed 16-bit, filled from its own thread by the function given.
#pragma once

#include <cstdint>
#include <string>

using MixerFill = void (*)(int16_t* out, int frames);

// False with a reason when there is no device; name: what the log calls it.
bool MixerDeviceOpen(MixerFill fill, std::string& name, std::string& error);
// Stops the device; the fill function is not called after this returns.
void MixerDeviceClose();
