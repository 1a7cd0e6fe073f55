// frame.h - clearing and presenting frames, draw targets and the draw area,
// the 2D vertex batch and the render-state cache.
//
// The VertexBatch queues pre-transformed 2D vertices of one layout and one
// primitive type in a static array and sends them in one draw call only when
// something else must change (a state, a texture, the draw target) or at
// ClearScreen / PresentFrame. Every device state goes through the
// RenderStateCache: an unchanged value costs one comparison and reaches
// nothing; a change first flushes the batch, so queued primitives are drawn
// with the state they were queued under. The scene opens lazily with the
// first primitive and closes on present, clear, viewport or target changes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/paths.h"

// ---- Game-facing operations --------------------------------------------------
// Draw targets besides images: the back buffer, shown by PresentFrame, and
// the front screen, shown every 32 ms by the pump while it is selected. -3
// and -5, screens this device does not have, are taken as the back buffer.
constexpr int kDrawTargetBack = -2;
constexpr int kDrawTargetFront = -4;
constexpr bool IsScreenDrawTarget(int screen) { return screen <= -2 && screen >= -5; }
int ClearScreen();                 // 0
int PresentFrame();                // 0, or -1 (not running, quitting, refused or lost by the device)
int SubmitDrawing();               // 0, or -1: starts the driver on the frame's draws so far (Present finishes it)
int SelectDrawTarget(int screen);  // kDrawTargetBack, kDrawTargetFront, or a draw-target image handle
int SetDrawClipArea(int left, int top, int right, int bottom);
// Draws only inside a rectangle of the draw area, the view unmoved (pixels a
// picture drawn later hides need not be drawn); ResetDrawScissor: the whole area.
int SetDrawScissor(int left, int top, int right, int bottom);
int ResetDrawScissor();
// Writes what has been drawn on the back buffer so far as a PNG file: 0 or -1.
int SaveScreenToPng(const NativePath& path);
// A picture of BGRA rows (top row first, `pitch` bytes apart) written as a
// PNG file; false when it could not be written.
bool SavePicturePng(const NativePath& path, int width, int height, const uint8_t* bgra, int pitch);
// Copies what has been drawn on the back buffer so far: BGRA rows, top row
// first, width * 4 bytes each; false without a device.
bool CopyScreen(std::vector<uint8_t>& bgra, int& width, int& height);

// ---- The vertex batch ------------------------------------------------------------
struct BatchVertex0 {   // layout 0: x, y, z, rhw, diffuse
    float x, y, z, rhw;
    uint32_t diffuse;
};
struct BatchVertex1 {   // layout 1: plus one texture coordinate pair
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
struct BatchVertex2 {   // layout 2: diffuse, specular, two texture coordinate pairs
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v, u2, v2;
};
static_assert(sizeof(BatchVertex0) == 20 && sizeof(BatchVertex1) == 28 && sizeof(BatchVertex2) == 40);

constexpr int kBatchCapacity[3] = {3225, 2340, 1638};
constexpr uint32_t kBatchFvf[3] = {0x44, 0x144, 0x2C4};

int FlushVertexBatch();            // 0, or -1 without a device
int QueuedBatchVertices();
void SetBatchDiffuse(uint32_t argb);
uint32_t BatchDiffuse();

// ---- The scene bracket ---------------------------------------------------------
void BeginSceneIfNeeded();
void EndSceneIfOpen();

// ---- The render-state cache ----------------------------------------------------------
int SetDepthTestCached(int enable);
int SetDepthWriteCached(int enable);
int SetDepthFuncCached(uint32_t func);
int SetDepthBiasCached(float bias);
int SetCullingCached(int mode);                     // 0 none, 1 counter-clockwise removed, 2 clockwise
int SetShadingCached(uint32_t mode);
int SetLightingCached(int enable);
int SetSpecularCached(int enable);
int SetDiffuseFromVertexCached(int fromVertex);
int SetSpecularFromVertexCached(int fromVertex);
int SetAmbientColourCached(uint32_t argb);
int SetFogCached(int enable, uint32_t mode, uint32_t colour, float start, float end, float density);
int SetTextureAddressCached(int stage, uint32_t u, uint32_t v);   // stage -1: all eight
int SetFilterModeCached(int mode);                  // 0 point, 1 linear, 2 anisotropic; else -1
int SetMaxAnisotropyCached(int value);
int SetFvfCached(uint32_t fvf);
void ReapplyDeviceState();

struct RenderCacheStatistics {
    uint64_t avoided;    // setter calls that found the value unchanged
    uint64_t sent;       // values that reached the device
};
const RenderCacheStatistics& GetRenderCacheStatistics();
void ResetRenderCacheStatistics();

// ---- Draw target queries -------------------------------------------------------------
int GetDrawTarget();
bool GetDrawTargetSize(int& width, int& height);
struct DrawArea {
    int left, top, right, bottom;
    bool empty;
};
const DrawArea& GetDrawArea();

// The default 3D view of a draw target of width w and height h: the camera
// stands at (w/2, h/2, -d), d = (h / 2) / tan 30 degrees, with a 60 degree
// vertical field of view, near d / 10 and far d + 20000.
struct DefaultView {
    float cameraX, cameraY, cameraZ;
    float nearPlane, farPlane;
    float fieldOfView;
};
const DefaultView& GetDefaultView();

// What the 3D camera (above this layer) follows: a draw target selected, with
// its size, and the draw area changed. The graphics stack installs the
// camera's functions here; a null member is not called.
struct DrawViewHooks {
    void (*targetChanged)(int width, int height);
    void (*areaChanged)(int left, int top, int right, int bottom);
};
void SetDrawViewHooks(const DrawViewHooks& hooks);

// Graphics start and end (engine internals).
void InitializeRenderStateCache();
void ResetFrameState();
void ReleaseFrameResources();
void ServiceFrontScreen();     // the 32 ms front-screen present while the front screen is the draw target
