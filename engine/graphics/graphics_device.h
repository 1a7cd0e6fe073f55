// graphics_device.h - the graphics device: creation for the screen settings,
// the format chosen for each role, the depth buffer.
//
// The graphics stack above it (engine/app/graphics_stack.h) starts and stops
// the layer, changes the screen mode by tearing it down and building it
// again, and restores a lost device by creating it anew. Without a usable
// device the engine refuses to start (the software path is not offered).
#pragma once

#include <cstdint>

#include "engine/platform/d3d9/d3d9_device.h"

// One device format per role, chosen by asking the adapter.
struct DeviceFormatTable {
    D3DFormat screen;
    D3DFormat depth;
    D3DFormat colour16, colour32;
    D3DFormat alpha16, alpha32;
    D3DFormat alphaTest16, alphaTest32;
    D3DFormat dxt[5];                     // DXT1 .. DXT5, or their fall-backs
    D3DFormat drawTarget16, drawTarget32, drawTargetAlpha32;
    D3DFormat drawTargetScreen, alphaTestScreen;
};

struct GraphicsDevice {
    D3D9Object* direct3d;
    D3D9Device* device;                   // null when no device exists
    D3D9Surface* backBuffer;
    D3D9Surface* subBackBuffer;
    D3D9Surface* depthSurface;
    int depthWidth, depthHeight;
    D3DCaps caps;
    bool running;
    bool direct3dInUse;
    bool sceneOpen;
    bool hardwareVertexCapable;
    bool vertexShaderUsable, pixelShaderUsable, programmableShaderUse;
    bool blendOpCapable;
    int maxTextureSize;
    uint32_t multiSampleType, multiSampleQuality;
    bool noVsync;
    bool deviceLost;                      // a present reported the device lost: the stack restores it
    bool presentFailureLogged;            // a present failed for another reason, and the log said so
    bool emulate320x240;
    int drawnWidth, drawnHeight;          // the back buffer's pixels when drawn at the window's; 0: its own size
    int loggedFitWidth, loggedFitHeight;  // the window's picture last said in the log
    DeviceFormatTable formats;
};

GraphicsDevice& Graphics();

// Full-scene anti-aliasing: the back buffer's samples (2 or 4), none (0), or
// automatic (-1: 4 where the renderer is a graphics card's, none on a
// software renderer, where it would cost the frame rate). Set before the
// device is made; a device that cannot have them is made without.
void SetAntialiasSamples(int samples);
int CreateGraphicsDevice();   // 0, or -1 with nothing left made
void ReleaseGraphicsDevice();
void ApplyInitialDeviceState();
int SetWaitVSyncFlag(int flag);   // 0: present without waiting for the vertical blank

// Smallest power of two not below n (n >= 1).
int NextPowerOfTwo(int n);
