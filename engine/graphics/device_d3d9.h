// device_d3d9.h - the graphics floor's own view of its device: the Direct3D 9
// objects, the format chosen for each role, the state-cache setters that
// take device values, and the texture records behind image handles. Only
// the graphics floor's sources include it (and its tests); the floors above
// speak through graphics_device.h, frame.h, image.h and mesh_drawing.h.
#pragma once

#include <cstdint>

#include "engine/core/handle.h"
#include "engine/graphics/image_decode.h"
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

// ---- The state cache in device values ------------------------------------------
// Room for count vertices of this layout and primitive type: flushes when the
// layout or type differ or the array is full. Returns where to write them.
void* QueueBatchVertices(int layout, D3DPrimitiveType type, int count);
int SetViewportCached(const D3DViewport& viewport);
int SetScissorCached(const D3DRect& rect);
int SetRenderTargetCached(D3D9Surface* surface);
int SetRenderStateCached(D3DRenderState state, uint32_t value);   // blend and alpha states of the 2D drawing
int SetTextureStageStateCached(D3DTextureStageState state, uint32_t value);   // stage 0
int SetTextureCached(D3D9Texture* texture);   // stage 0
// Stage 0 colour and alpha: texture times vertex colour.
void SetStageTextureTimesDiffuse();
// Before a texture is released: draws what was queued with it and unbinds it.
void ForgetCachedTexture(D3D9Texture* texture);

// ---- Texture records -------------------------------------------------------------
struct TexturePiece {
    D3D9Texture* texture;
    D3D9Surface* surface;          // level 0
    int32_t x, y;                  // inside the picture
    int32_t coveredWidth, coveredHeight;
    int32_t textureWidth, textureHeight;
};

struct TextureSet {
    int32_t referenceCount;
    bool alphaChannel;
    bool alphaTest;
    // Some texel may hold alpha 0 (so an alpha test can discard): set by the
    // uploads; DXT data, draw targets and textures larger than their picture
    // always count. Without such texels the test passes everywhere.
    bool zeroAlphaTexels;
    bool drawTarget;
    bool defaultPool;
    int32_t mipLevels;
    int32_t bitDepth;              // 16 or 32
    int32_t compressedFormat;      // 0, or 1-5 for DXT1-DXT5
    D3DFormat format;
    uint32_t transparentColour;    // 0x00RRGGBB in force at creation
    int32_t width, height;
    int32_t pieceCount;
    TexturePiece* pieces;
};

// How one piece is drawn for a handle's area.
struct PieceDrawInfo {
    TexturePiece* piece;
    int32_t offsetX, offsetY;      // the piece inside the handle's area
    int32_t areaX, areaY;          // the area inside the piece
    int32_t width, height;         // covered pixels
    float left, right, top, bottom;
    float u0, u1, v0, v1;
    bool aboveDiagonal[4];         // top-left, top-right, bottom-left, bottom-right
};

struct ImageRecord {
    int32_t checkCount;
    Handle handle;
    TextureSet* textureSet;
    Handle movie;                  // -1: none
    int32_t* sourceFile;           // reference count, then the full path; null when not from a file
    int32_t loadArguments[2];
    int32_t areaX, areaY;
    int32_t width, height;
    int32_t drawCount;
    PieceDrawInfo* draws;
};

ImageRecord* GetImageRecord(Handle image);      // null for an invalid handle
// The texture layout of a device format (uncompressed formats).
bool ColorDataForFormat(D3DFormat format, ColorData& color);
