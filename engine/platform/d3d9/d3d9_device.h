// d3d9_device.h - a Direct3D-9-shaped device: on Linux one of our own,
// drawn with OpenGL (d3d9_device.cpp and its parts); on Windows a thin
// wrapper of the real Direct3D 9 device (d3d9_device_win32.cpp).
//
// The engine's graphics code speaks to this interface exactly as they would
// to Direct3D 9: an adapter object that answers format questions and makes
// the device, surfaces and textures with lockable levels, render targets and
// a depth surface, render states that keep their values, pre-transformed and
// transformed vertices, and a swap chain presented to the window with source
// and destination rectangles.
//
// Conventions kept (each has a render test):
// - pixel centres on integers for pre-transformed (XYZRHW) vertices;
// - row-vector, left-handed matrices, clip depth 0 .. 1;
// - front faces clockwise on screen; D3DCULL_CCW removes counter-clockwise ones;
// - surfaces are stored with their top row first, as Direct3D lays them out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/platform/d3d9/d3d9_types.h"

class D3D9Device;
class D3D9Texture;

// Each class keeps what its back-end needs in a Backend of that back-end's
// own (OpenGL: d3d9_internal.h; Direct3D 9: d3d9_device_win32.cpp), so no
// code above the platform layer sees either back-end's types.

// A 2D image the device can draw into, copy from or lock: the back buffer, a
// render target, a depth surface, an offscreen plain surface, or one level of
// a texture.
class D3D9Surface {
public:
    struct Backend;
    ~D3D9Surface();
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    D3DFormat Format() const { return format_; }
    D3DPool Pool() const { return pool_; }
    bool IsRenderTarget() const { return renderTarget_; }
    bool IsDepth() const { return depth_; }
    D3DResult LockRect(D3DLockedRect& locked, const D3DRect* rect, uint32_t flags);
    D3DResult UnlockRect();
    void Release();

private:
    friend class D3D9Device;
    friend class D3D9Texture;
    D3D9Surface();

    D3D9Device* device_ = nullptr;
    D3D9Texture* owner_ = nullptr;   // set for texture levels
    uint32_t level_ = 0;
    uint32_t width_ = 0, height_ = 0;
    D3DFormat format_ = kFmtUnknown;
    D3DPool pool_ = kPoolDefault;
    bool renderTarget_ = false;
    bool depth_ = false;
    bool locked_ = false;
    std::unique_ptr<Backend> s_;
};

class D3D9Texture {
public:
    struct Backend;
    ~D3D9Texture();
    uint32_t LevelCount() const { return static_cast<uint32_t>(levels_.size()); }
    D3DResult LockRect(uint32_t level, D3DLockedRect& locked, const D3DRect* rect, uint32_t flags);
    D3DResult UnlockRect(uint32_t level);
    D3D9Surface* GetSurfaceLevel(uint32_t level);   // owned by the texture
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    D3DFormat Format() const { return format_; }
    void Release();

private:
    friend class D3D9Device;
    friend class D3D9Surface;
    D3D9Texture();

    D3D9Device* device_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
    D3DFormat format_ = kFmtUnknown;
    D3DPool pool_ = kPoolManaged;
    bool renderTarget_ = false;
    std::vector<std::unique_ptr<D3D9Surface>> levels_;
    std::unique_ptr<Backend> s_;
};

struct D3D9Statistics {
    uint64_t drawCalls;
    uint64_t primitives;
    uint64_t stateChanges;     // render, sampler and texture-stage state calls that reached the device
    uint64_t programSwitches;
};

class D3D9Device {
public:
    struct Backend;
    ~D3D9Device();

    // Surfaces and textures.
    D3DResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFormat format,
                            D3DPool pool, D3D9Texture** texture);
    D3DResult CreateRenderTarget(uint32_t width, uint32_t height, D3DFormat format, uint32_t multiSample,
                                 uint32_t quality, bool lockable, D3D9Surface** surface);
    D3DResult CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFormat format, uint32_t multiSample,
                                        uint32_t quality, bool discard, D3D9Surface** surface);
    D3DResult CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFormat format, D3DPool pool,
                                          D3D9Surface** surface);
    D3DResult GetBackBuffer(D3D9Surface** surface);   // not reference-counted: owned by the device
    D3DResult ColorFill(D3D9Surface* surface, const D3DRect* rect, D3DColor color);
    D3DResult StretchRect(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                          const D3DRect* destRect, D3DTextureFilter filter);
    D3DResult UpdateSurface(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                            const int32_t* destPoint);
    D3DResult GetRenderTargetData(D3D9Surface* renderTarget, D3D9Surface* systemMemory);
    // The picture last presented to the window, into an A8R8G8B8 system-memory
    // surface of the window's client size.
    D3DResult GetFrontBufferData(D3D9Surface* systemMemory);

    // Frame.
    D3DResult BeginScene();
    D3DResult EndScene();
    D3DResult Clear(uint32_t count, const D3DRect* rects, uint32_t flags, D3DColor color, float z,
                    uint32_t stencil);
    D3DResult Present(const D3DRect* sourceRect, const D3DRect* destRect);
    D3DResult SetRenderTarget(uint32_t index, D3D9Surface* surface);
    D3DResult SetDepthStencilSurface(D3D9Surface* surface);
    D3DResult SetViewport(const D3DViewport& viewport);
    D3DResult GetViewport(D3DViewport& viewport) const;
    D3DResult SetScissorRect(const D3DRect& rect);

    // States.
    D3DResult SetRenderState(D3DRenderState state, uint32_t value);
    uint32_t GetRenderState(D3DRenderState state) const;
    D3DResult SetSamplerState(uint32_t sampler, D3DSamplerState state, uint32_t value);
    D3DResult SetTextureStageState(uint32_t stage, D3DTextureStageState state, uint32_t value);
    D3DResult SetTexture(uint32_t stage, D3D9Texture* texture);
    D3DResult SetFVF(uint32_t fvf);
    D3DResult SetTransform(D3DTransformState state, const D3DMatrix& matrix);
    D3DResult SetLight(uint32_t index, const D3DLight& light);
    D3DResult LightEnable(uint32_t index, bool enable);
    D3DResult SetMaterial(const D3DMaterial& material);

    // Drawing.
    D3DResult DrawPrimitiveUP(D3DPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                              uint32_t stride);
    D3DResult DrawIndexedPrimitiveUP(D3DPrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                     uint32_t stride);

    const D3DCaps& Caps() const { return caps_; }
    const D3D9Statistics& Statistics() const { return statistics_; }
    void ResetStatistics() { statistics_ = D3D9Statistics{}; }
    void SetPresentInterval(uint32_t interval);
    void Submit();   // held draws to the driver, and the driver started on them
    // After a present reported the device lost: kD3DErrDeviceLost while it
    // cannot be made again yet, kD3DErrDeviceNotReset once it can, kD3DOk
    // when it was not lost after all.
    D3DResult TestCooperativeLevel();
    // Test seam: from now on presents report the device lost, and it asks to
    // be made anew, as after a lock screen or another program's full screen.
    void SimulateLossForTest() { lostForTest_ = true; }
    // The back buffer drawn at a size other than its own (the window's real
    // pixels): what is drawn into it, in its own units (viewports, scissor
    // and clear rectangles, pre-transformed positions), lands scaled on
    // width x height pixels; depth surfaces grow with it; reading it back
    // gives its own size; the present takes the pixels. Its contents are
    // lost. kD3DErrInvalidCall where the back-end cannot (Direct3D 9, whose
    // back buffer keeps its size for the present to scale).
    D3DResult SetBackBufferPixels(uint32_t width, uint32_t height);
    // A renderer without a graphics card (Mesa's llvmpipe, a software
    // rasterizer): every pixel drawn costs the processor.
    bool IsSoftwareRenderer() const;

private:
    friend class D3D9Object;
    friend class D3D9Surface;
    friend class D3D9Texture;
    D3D9Device();

    D3DCaps caps_{};
    D3D9Statistics statistics_{};
    std::unique_ptr<D3D9Surface> backBuffer_;
    uint32_t presentInterval_ = kPresentIntervalOne;
    void* window_ = nullptr;
    bool lostForTest_ = false;
    std::unique_ptr<Backend> s_;
};

// The adapter object: display modes, format questions, capabilities and the
// device. Create returns null when there is no usable device (no OpenGL 3.3
// context on Linux, no Direct3D 9 on Windows).
class D3D9Object {
public:
    struct Backend;
    static D3D9Object* Create();
    ~D3D9Object();
    D3DResult GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode& mode);
    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFormat format);
    D3DResult CheckDeviceFormat(uint32_t adapter, D3DFormat adapterFormat, uint32_t usage,
                                D3DResourceType type, D3DFormat format);
    D3DResult CheckDepthStencilMatch(uint32_t adapter, D3DFormat adapterFormat, D3DFormat renderTargetFormat,
                                     D3DFormat depthFormat);
    D3DResult CheckDeviceMultiSampleType(uint32_t adapter, D3DFormat format, bool windowed, uint32_t type,
                                         uint32_t* qualityLevels);
    D3DResult GetDeviceCaps(uint32_t adapter, D3DCaps& caps);
    D3DResult GetAdapterIdentifier(uint32_t adapter, D3DAdapterIdentifier& identifier);
    D3DResult CreateDevice(uint32_t adapter, void* window, uint32_t flags, D3DPresentParameters& parameters,
                           D3D9Device** device);
    void Release();

private:
    D3D9Object();
    std::unique_ptr<Backend> s_;
};
