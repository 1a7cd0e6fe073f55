// graphics_device.h - the graphics device: creation for the screen settings,
// the format chosen for each role, the depth buffer.
//
// The graphics stack above it (engine/app/graphics_stack.h) starts and stops
// the layer, changes the screen mode by tearing it down and building it
// again, and restores a lost device by creating it anew. Without a usable
// device the engine refuses to start (the software path is not offered).
#pragma once

#include <cstdint>

// Full-scene anti-aliasing: the back buffer's samples (2 or 4), none (0), or
// automatic (-1: 4 where the renderer is a graphics card's, none on a
// software renderer, where it would cost the frame rate). Set before the
// device is made; a device that cannot have them is made without.
void SetAntialiasSamples(int samples);
int CreateGraphicsDevice();   // 0 (the device not lost), or -1 with nothing left made
void ReleaseGraphicsDevice();
void ApplyInitialDeviceState();
int SetWaitVSyncFlag(int flag);   // 0: present without waiting for the vertical blank

// Smallest power of two not below n (n >= 1).
int NextPowerOfTwo(int n);

// What the floors above may ask of the device.
bool IsGraphicsRunning();          // between the stack's start and its end
void SetGraphicsRunning(bool running);
bool HasGraphicsDevice();          // false while no device exists (made anew after a loss)
bool WaitsForVerticalBlank();
// The back buffer's rows when drawn at the window's size; 0 when it is
// drawn at its own.
int GetDrawnHeight();
// A device lost by a present: whether it came back by itself (Ready), is
// still lost (a later pump asks again), or must be made anew.
enum class LostDeviceCheck { Ready, StillLost, MakeAnew };
LostDeviceCheck CheckLostDevice();
// Draw calls that reached the device since it started (benchmarks).
uint64_t DeviceDrawCalls();
