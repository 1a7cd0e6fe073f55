// d3d9_device_win32.cpp - the device interface over the real Direct3D 9.
//
// The interface was shaped after Direct3D 9, and its numbers are Direct3D's
// own, so each call is passed on as it is; records with the same layout are
// passed by address (checked below). What is added: statistics, the
// wrappers' ownership (a surface or texture holds one reference to its
// Direct3D object), and GetFrontBufferData, which Direct3D answers for the
// whole desktop: here it is the last presented picture, made again from the
// back buffer (kept by the copy swap effect) as Present scaled it.
//
// The device is always windowed: the engine's full screen is a frameless
// window over the screen (platform_window_win32.cpp), so the desktop's mode
// is never changed.
#include "engine/platform/d3d9/d3d9_device.h"

#include <windows.h>
#include <d3d9.h>

#include <cstring>

// The device passes these records to Direct3D by casting their addresses, so size and field order
// must both match. The asserts catch a change of size only; a swap of two fields of equal size
// would still compile, so the order has to be kept by hand.
static_assert(sizeof(D3DRect) == sizeof(RECT));
static_assert(sizeof(D3DViewport) == sizeof(D3DVIEWPORT9));
static_assert(sizeof(D3DMatrix) == sizeof(D3DMATRIX));
static_assert(sizeof(D3DLight) == sizeof(D3DLIGHT9));
static_assert(sizeof(D3DMaterial) == sizeof(D3DMATERIAL9));
static_assert(sizeof(D3DColor) == sizeof(D3DCOLOR));

namespace {

// A null rectangle stays null, which Direct3D reads as the whole surface or window, so callers can
// pass their optional argument straight on.
const RECT* Rect(const D3DRect* rect)
{
    return reinterpret_cast<const RECT*>(rect);
}

// Gives up the one reference held and clears the pointer, so a null object is skipped and a second
// call does nothing. GetFrontBufferData depends on the clearing when it replaces its copy.
template <typename T>
void ReleaseCom(T*& object)
{
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

// ---- The Direct3D 9 back-end's state of each class (d3d9_device.h) ----------

struct D3D9Surface::Backend {
    IDirect3DSurface9* surface_ = nullptr;   // one reference held
};

struct D3D9Texture::Backend {
    IDirect3DTexture9* texture_ = nullptr;   // one reference held
};

struct D3D9Object::Backend {
    IDirect3D9* d3d_ = nullptr;
};

struct D3D9Device::Backend {
    explicit Backend(D3D9Device& device) : owner(device) {}
    // The back-end fills in the device's own members (window, back buffer, caps) through this
    // reference. The device owns the back-end, so the reference stays valid for as long as the
    // back-end lives.
    D3D9Device& owner;

    bool Initialize(IDirect3DDevice9* device, const D3DPresentParameters& parameters);
    D3D9Surface* WrapSurface(IDirect3DSurface9* real, D3DPool pool, bool renderTarget, bool depth);

    IDirect3DDevice9* device_ = nullptr;
    IDirect3DSurface9* frontCopy_ = nullptr;   // GetFrontBufferData's picture of the window
    D3DRect lastSource_{}, lastDest_{};        // of the last Present; empty: the whole back buffer or window
    // While a flag is true the matching rectangle above is not read. Both start true, so a front
    // buffer read before the first Present takes the whole back buffer over the whole window.
    bool lastSourceWhole_ = true, lastDestWhole_ = true;
};

D3D9Surface::D3D9Surface() : s_(std::make_unique<Backend>()) {}
D3D9Texture::D3D9Texture() : s_(std::make_unique<Backend>()) {}
D3D9Device::D3D9Device() : s_(std::make_unique<Backend>(*this)) {}
D3D9Object::D3D9Object() : s_(std::make_unique<Backend>()) {}

// ---- Surfaces and textures -------------------------------------------------

D3D9Surface::~D3D9Surface()
{
    ReleaseCom(s_->surface_);
}

// The caller's record is written only when the lock succeeds, so on failure it keeps its old
// contents and must not be read. The pitch is the driver's and can be larger than the width times
// the pixel size.
D3DResult D3D9Surface::LockRect(D3DLockedRect& locked, const D3DRect* rect, uint32_t flags)
{
    D3DLOCKED_RECT real{};
    const HRESULT result = s_->surface_->LockRect(&real, Rect(rect), flags);
    if (SUCCEEDED(result)) {
        locked.pitch = real.Pitch;
        locked.bits = real.pBits;
        locked_ = true;
    }
    return result;
}

D3DResult D3D9Surface::UnlockRect()
{
    locked_ = false;
    return s_->surface_->UnlockRect();
}

// Stands in for a COM release, but without a count. A texture's level has an owner and the back
// buffer belongs to the device, so for those two the call does nothing; a surface made by one of
// the Create calls is deleted. Such a surface must be released before its device, because the test
// reads the device's back buffer.
void D3D9Surface::Release()
{
    if (!owner_ && this != device_->backBuffer_.get()) delete this;
}

D3D9Texture::~D3D9Texture()
{
    // The level wrappers go first, each giving back its own reference to a level, and the
    // texture's reference follows.
    levels_.clear();
    ReleaseCom(s_->texture_);
}

D3DResult D3D9Texture::LockRect(uint32_t level, D3DLockedRect& locked, const D3DRect* rect, uint32_t flags)
{
    D3DLOCKED_RECT real{};
    const HRESULT result = s_->texture_->LockRect(level, &real, Rect(rect), flags);
    if (SUCCEEDED(result)) {
        locked.pitch = real.Pitch;
        locked.bits = real.pBits;
    }
    return result;
}

D3DResult D3D9Texture::UnlockRect(uint32_t level)
{
    return s_->texture_->UnlockRect(level);
}

// Wraps a level on first request and keeps the wrapper in levels_, so later calls return the same
// pointer. The texture owns it: the pointer is good until the texture is released, and a caller's
// Release on it has no effect. A level past the end gives null.
D3D9Surface* D3D9Texture::GetSurfaceLevel(uint32_t level)
{
    if (level >= levels_.size()) return nullptr;
    if (!levels_[level]) {
        IDirect3DSurface9* real = nullptr;
        // Direct3D adds a reference for the surface it returns here. It is not released in this
        // method, because the wrapper takes it over below and drops it in its destructor.
        if (FAILED(s_->texture_->GetSurfaceLevel(level, &real))) return nullptr;
        D3DSURFACE_DESC desc{};
        real->GetDesc(&desc);
        auto* surface = new D3D9Surface;
        surface->device_ = device_;
        surface->owner_ = this;
        surface->level_ = level;
        // The size comes from the level's description, since each level is smaller than the
        // texture: level 2 of a 256 by 128 texture is 64 by 32.
        surface->width_ = desc.Width;
        surface->height_ = desc.Height;
        surface->format_ = static_cast<D3DFormat>(desc.Format);
        surface->pool_ = pool_;
        surface->renderTarget_ = renderTarget_;
        surface->s_->surface_ = real;
        levels_[level].reset(surface);
    }
    return levels_[level].get();
}

void D3D9Texture::Release()
{
    delete this;
}

// Takes over the caller's reference to the real surface, so the caller must not release it. Size
// and format are read back from Direct3D, while pool and the two kind flags are recorded as the
// caller states them.
D3D9Surface* D3D9Device::Backend::WrapSurface(IDirect3DSurface9* real, D3DPool pool, bool renderTarget, bool depth)
{
    D3DSURFACE_DESC desc{};
    real->GetDesc(&desc);
    auto* surface = new D3D9Surface;
    surface->device_ = &owner;
    surface->width_ = desc.Width;
    surface->height_ = desc.Height;
    surface->format_ = static_cast<D3DFormat>(desc.Format);
    surface->pool_ = pool;
    surface->renderTarget_ = renderTarget;
    surface->depth_ = depth;
    surface->s_->surface_ = real;
    return surface;
}

// ---- Device ------------------------------------------------------------------

bool D3D9Device::Backend::Initialize(IDirect3DDevice9* device, const D3DPresentParameters& parameters)
{
    // The device is stored before anything can fail. If the back buffer can't be had, CreateDevice
    // deletes the wrapper and its destructor releases the real device.
    device_ = device;
    owner.window_ = parameters.deviceWindow;
    owner.presentInterval_ = parameters.presentationInterval;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
    // The wrapper takes over the reference that GetBackBuffer added. Its size is the real one,
    // which matters when a size of 0 was asked for and Direct3D took the window's client size
    // instead.
    owner.backBuffer_.reset(WrapSurface(back, kPoolDefault, true, false));
    D3DCAPS9 caps{};
    device_->GetDeviceCaps(&caps);
    owner.caps_ = D3DCaps{caps.VertexShaderVersion, caps.PixelShaderVersion, caps.MaxTextureWidth, caps.MaxTextureHeight,
                    caps.PrimitiveMiscCaps, caps.MaxActiveLights, caps.MaxAnisotropy};
    return true;
}

D3D9Device::~D3D9Device()
{
    // Everything made from the device is let go before the device itself. The back buffer is reset
    // by hand because, left to the member's own destructor, it would be released after this body
    // has already dropped the device.
    ReleaseCom(s_->frontCopy_);
    backBuffer_.reset();
    ReleaseCom(s_->device_);
}

D3DResult D3D9Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFormat format,
                                    D3DPool pool, D3D9Texture** texture)
{
    *texture = nullptr;
    IDirect3DTexture9* real = nullptr;
    const HRESULT result = s_->device_->CreateTexture(width, height, levels, usage, static_cast<D3DFORMAT>(format),
                                                  static_cast<D3DPOOL>(pool), &real, nullptr);
    if (FAILED(result)) return result;
    auto* wrapper = new D3D9Texture;
    wrapper->device_ = this;
    wrapper->width_ = width;
    wrapper->height_ = height;
    wrapper->format_ = format;
    wrapper->pool_ = pool;
    wrapper->renderTarget_ = (usage & kUsageRenderTarget) != 0;
    wrapper->s_->texture_ = real;
    // The count is asked of the real texture because a request for 0 levels means the full chain
    // down to 1 by 1: a 256 by 256 texture made with 0 gets 9 levels. The slots start empty and
    // GetSurfaceLevel fills them.
    wrapper->levels_.resize(real->GetLevelCount());
    *texture = wrapper;
    return kD3DOk;
}

D3DResult D3D9Device::CreateRenderTarget(uint32_t width, uint32_t height, D3DFormat format, uint32_t multiSample,
                                         uint32_t quality, bool lockable, D3D9Surface** surface)
{
    *surface = nullptr;
    IDirect3DSurface9* real = nullptr;
    const HRESULT result =
        s_->device_->CreateRenderTarget(width, height, static_cast<D3DFORMAT>(format), static_cast<D3DMULTISAMPLE_TYPE>(multiSample),
                                    quality, lockable, &real, nullptr);
    if (FAILED(result)) return result;
    *surface = s_->WrapSurface(real, kPoolDefault, true, false);
    return kD3DOk;
}

D3DResult D3D9Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFormat format, uint32_t multiSample,
                                                uint32_t quality, bool discard, D3D9Surface** surface)
{
    *surface = nullptr;
    IDirect3DSurface9* real = nullptr;
    const HRESULT result = s_->device_->CreateDepthStencilSurface(width, height, static_cast<D3DFORMAT>(format),
                                                              static_cast<D3DMULTISAMPLE_TYPE>(multiSample), quality,
                                                              discard, &real, nullptr);
    if (FAILED(result)) return result;
    *surface = s_->WrapSurface(real, kPoolDefault, false, true);
    return kD3DOk;
}

D3DResult D3D9Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFormat format, D3DPool pool,
                                                  D3D9Surface** surface)
{
    *surface = nullptr;
    IDirect3DSurface9* real = nullptr;
    const HRESULT result = s_->device_->CreateOffscreenPlainSurface(width, height, static_cast<D3DFORMAT>(format),
                                                                static_cast<D3DPOOL>(pool), &real, nullptr);
    if (FAILED(result)) return result;
    *surface = s_->WrapSurface(real, pool, false, false);
    return kD3DOk;
}

// Lends the device's own wrapper without adding a reference. Release on it does nothing, so
// callers written in the COM manner can still call it.
D3DResult D3D9Device::GetBackBuffer(D3D9Surface** surface)
{
    *surface = backBuffer_.get();
    return backBuffer_ ? kD3DOk : kD3DErrInvalidCall;
}

D3DResult D3D9Device::ColorFill(D3D9Surface* surface, const D3DRect* rect, D3DColor color)
{
    if (!surface) return kD3DErrInvalidCall;
    return s_->device_->ColorFill(surface->s_->surface_, Rect(rect), color);
}

D3DResult D3D9Device::StretchRect(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                                  const D3DRect* destRect, D3DTextureFilter filter)
{
    if (!source || !dest) return kD3DErrInvalidCall;
    return s_->device_->StretchRect(source->s_->surface_, Rect(sourceRect), dest->s_->surface_, Rect(destRect),
                                static_cast<D3DTEXTUREFILTERTYPE>(filter));
}

D3DResult D3D9Device::UpdateSurface(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                                    const int32_t* destPoint)
{
    if (!source || !dest) return kD3DErrInvalidCall;
    // destPoint is two integers, x then y. They are copied into a POINT, and a null is passed on
    // as null, which puts the source at the top left corner of the destination.
    POINT point{destPoint ? destPoint[0] : 0, destPoint ? destPoint[1] : 0};
    return s_->device_->UpdateSurface(source->s_->surface_, Rect(sourceRect), dest->s_->surface_, destPoint ? &point : nullptr);
}

D3DResult D3D9Device::GetRenderTargetData(D3D9Surface* renderTarget, D3D9Surface* systemMemory)
{
    if (!renderTarget || !systemMemory) return kD3DErrInvalidCall;
    return s_->device_->GetRenderTargetData(renderTarget->s_->surface_, systemMemory->s_->surface_);
}

// Rebuilds the presented picture in a render target of the window's size, then reads that into the
// caller's surface. The copy goes over the graphics card because StretchRect can scale there,
// while GetRenderTargetData only copies between surfaces of equal size and format.
D3DResult D3D9Device::GetFrontBufferData(D3D9Surface* systemMemory)
{
    RECT client{};
    if (!systemMemory || systemMemory->format_ != kFmtA8R8G8B8 || !backBuffer_ ||
        !GetClientRect(static_cast<HWND>(window_), &client)) {
        return kD3DErrInvalidCall;
    }
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    const UINT width = static_cast<UINT>(client.right), height = static_cast<UINT>(client.bottom);
    // The caller's surface must match the window exactly at the time of the call. After a resize
    // the old surface is refused, and a new one has to be made.
    if (width != systemMemory->width_ || height != systemMemory->height_) return kD3DErrInvalidCall;
    D3DSURFACE_DESC desc{};
    if (s_->frontCopy_) s_->frontCopy_->GetDesc(&desc);
    // The copy is kept between calls and made again when the window's size has changed. The
    // description is read only when a copy exists, and the first test keeps an unfilled one from
    // being compared.
    if (!s_->frontCopy_ || desc.Width != width || desc.Height != height) {
        ReleaseCom(s_->frontCopy_);
        HRESULT result = s_->device_->CreateRenderTarget(width, height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                     &s_->frontCopy_, nullptr);
        if (FAILED(result)) return result;
    }
    // The stretch below fills only the destination rectangle, so the rest is blacked first. That
    // gives the same bars as Present paints, and keeps an earlier picture from showing through.
    s_->device_->ColorFill(s_->frontCopy_, nullptr, D3DCOLOR_ARGB(255, 0, 0, 0));
    const RECT source = s_->lastSourceWhole_ ? RECT{0, 0, static_cast<LONG>(backBuffer_->width_), static_cast<LONG>(backBuffer_->height_)}
                                         : *Rect(&s_->lastSource_);
    const RECT dest = s_->lastDestWhole_ ? client : *Rect(&s_->lastDest_);
    // Equal sizes are copied pixel for pixel with the point filter, and others are smoothed. A
    // 1280 by 720 source shown at {0, 60, 1920, 1140} has a destination of 1920 by 1080, so it
    // takes the linear filter.
    const bool stretched = source.right - source.left != dest.right - dest.left ||
                           source.bottom - source.top != dest.bottom - dest.top;
    HRESULT result = s_->device_->StretchRect(backBuffer_->s_->surface_, &source, s_->frontCopy_, &dest,
                                          stretched ? D3DTEXF_LINEAR : D3DTEXF_POINT);
    if (FAILED(result)) return result;
    return s_->device_->GetRenderTargetData(s_->frontCopy_, systemMemory->s_->surface_);
}

D3DResult D3D9Device::BeginScene()
{
    return s_->device_->BeginScene();
}

D3DResult D3D9Device::EndScene()
{
    return s_->device_->EndScene();
}

// A count of 0 with null rectangles clears the whole viewport. The rectangles are cast as in Rect,
// but to D3DRECT, the type this one call takes.
D3DResult D3D9Device::Clear(uint32_t count, const D3DRect* rects, uint32_t flags, D3DColor color, float z,
                            uint32_t stencil)
{
    return s_->device_->Clear(count, reinterpret_cast<const D3DRECT*>(rects), flags, color, z, stencil);
}

D3DResult D3D9Device::Present(const D3DRect* sourceRect, const D3DRect* destRect)
{
    // The rectangles are copied by value for GetFrontBufferData, as the caller's may be gone by
    // then. A null sets the flag and leaves the old rectangle in place, unread.
    s_->lastSourceWhole_ = sourceRect == nullptr;
    s_->lastDestWhole_ = destRect == nullptr;
    if (sourceRect) s_->lastSource_ = *sourceRect;
    if (destRect) s_->lastDest_ = *destRect;
    // A simulated loss stops here, before the window is touched. TestCooperativeLevel answers with
    // the matching "not reset" state while the same flag is set.
    if (lostForTest_) return kD3DErrDeviceLost;
    RECT client;
    if (destRect && GetClientRect(static_cast<HWND>(window_), &client)) {
        // The copy swap effect leaves the client outside the picture as it
        // was: the bars around a picture that keeps its shape are painted black.
        const D3DRect& d = *destRect;
        // Top and bottom bars run the full width; the side bars fill the height between them, so
        // none overlap. In a 1920 by 1200 client with the picture at {0, 60, 1920, 1140}, the top
        // bar is {0, 0, 1920, 60}, the bottom one {0, 1140, 1920, 1200}, and both side bars have
        // no width.
        const RECT bars[4] = {{0, 0, client.right, d.top}, {0, d.bottom, client.right, client.bottom},
                              {0, d.top, d.left, d.bottom}, {d.right, d.top, client.right, d.bottom}};
        // Without a device context the bars are left out and the picture is still presented.
        if (HDC dc = GetDC(static_cast<HWND>(window_))) {
            for (const RECT& bar : bars) {
                // Skips bars with no area, and those turned inside out because the picture reaches
                // past the client's edge. The brush is a stock object, so it needs no deleting.
                if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            }
            ReleaseDC(static_cast<HWND>(window_), dc);
        }
    }
    // The null window means the one named when the device was created, and the null region means
    // that the whole picture is to be updated.
    return s_->device_->Present(Rect(sourceRect), Rect(destRect), nullptr, nullptr);
}

// The real back buffer keeps its size: the present scales it to the window.
D3DResult D3D9Device::SetBackBufferPixels(uint32_t, uint32_t)
{
    return kD3DErrInvalidCall;
}

bool D3D9Device::IsSoftwareRenderer() const
{
    return false;
}

D3DResult D3D9Device::TestCooperativeLevel()
{
    if (lostForTest_) return kD3DErrDeviceNotReset;
    return s_->device_->TestCooperativeLevel();
}

void D3D9Device::Submit()
{
    // An event query issued and asked for with the flush flag hands the
    // queued work to the driver without waiting for it.
    IDirect3DQuery9* query = nullptr;
    // If no query can be made the method returns quietly, and the work stays queued until Direct3D
    // sends it on by itself.
    if (FAILED(s_->device_->CreateQuery(D3DQUERYTYPE_EVENT, &query))) return;
    query->Issue(D3DISSUE_END);
    // The answer is ignored on purpose: it usually says that the work isn't finished yet, and
    // asking again until it is would turn this into a wait.
    query->GetData(nullptr, 0, D3DGETDATA_FLUSH);
    query->Release();
}

D3DResult D3D9Device::SetRenderTarget(uint32_t index, D3D9Surface* surface)
{
    if (!surface) return kD3DErrInvalidCall;
    return s_->device_->SetRenderTarget(index, surface->s_->surface_);
}

// Null is allowed here and unbinds the depth buffer.
D3DResult D3D9Device::SetDepthStencilSurface(D3D9Surface* surface)
{
    return s_->device_->SetDepthStencilSurface(surface ? surface->s_->surface_ : nullptr);
}

D3DResult D3D9Device::SetViewport(const D3DViewport& viewport)
{
    return s_->device_->SetViewport(reinterpret_cast<const D3DVIEWPORT9*>(&viewport));
}

D3DResult D3D9Device::GetViewport(D3DViewport& viewport) const
{
    return s_->device_->GetViewport(reinterpret_cast<D3DVIEWPORT9*>(&viewport));
}

D3DResult D3D9Device::SetScissorRect(const D3DRect& rect)
{
    return s_->device_->SetScissorRect(Rect(&rect));
}

// ---- States ------------------------------------------------------------------

D3DResult D3D9Device::SetRenderState(D3DRenderState state, uint32_t value)
{
    // Counts requests, not real changes: setting a value that is already in force adds one as
    // well. Sampler and texture stage states add to the same counter.
    statistics_.stateChanges += 1;
    return s_->device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

uint32_t D3D9Device::GetRenderState(D3DRenderState state) const
{
    // A failed query leaves the 0 set here, so the caller can't tell a failure from a state whose
    // value is 0. The local is a DWORD because that type differs from uint32_t on Windows, though
    // both have 32 bits.
    DWORD value = 0;
    s_->device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value);
    return value;
}

D3DResult D3D9Device::SetSamplerState(uint32_t sampler, D3DSamplerState state, uint32_t value)
{
    statistics_.stateChanges += 1;
    return s_->device_->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(state), value);
}

D3DResult D3D9Device::SetTextureStageState(uint32_t stage, D3DTextureStageState state, uint32_t value)
{
    statistics_.stateChanges += 1;
    return s_->device_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
}

// Null unbinds the stage. Direct3D holds its own reference to a bound texture, so deleting the
// wrapper doesn't free the real texture until the stage is given something else.
D3DResult D3D9Device::SetTexture(uint32_t stage, D3D9Texture* texture)
{
    return s_->device_->SetTexture(stage, texture ? texture->s_->texture_ : nullptr);
}

D3DResult D3D9Device::SetFVF(uint32_t fvf)
{
    return s_->device_->SetFVF(fvf);
}

D3DResult D3D9Device::SetTransform(D3DTransformState state, const D3DMatrix& matrix)
{
    return s_->device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), reinterpret_cast<const D3DMATRIX*>(&matrix));
}

D3DResult D3D9Device::SetLight(uint32_t index, const D3DLight& light)
{
    return s_->device_->SetLight(index, reinterpret_cast<const D3DLIGHT9*>(&light));
}

D3DResult D3D9Device::LightEnable(uint32_t index, bool enable)
{
    return s_->device_->LightEnable(index, enable);
}

D3DResult D3D9Device::SetMaterial(const D3DMaterial& material)
{
    return s_->device_->SetMaterial(reinterpret_cast<const D3DMATERIAL9*>(&material));
}

void D3D9Device::SetPresentInterval(uint32_t interval)
{
    // Direct3D 9 takes the interval at the device's creation (or a reset,
    // which would drop every default-pool resource): a change is kept for
    // the next device.
    presentInterval_ = interval;
}

// ---- Drawing -----------------------------------------------------------------

D3DResult D3D9Device::DrawPrimitiveUP(D3DPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride)
{
    // The counters move before the call, so a draw that Direct3D refuses is counted too. The
    // vertices are read during the call and the caller may reuse the memory afterwards; Direct3D
    // also leaves stream 0 unset after it.
    statistics_.drawCalls += 1;
    statistics_.primitives += primitiveCount;
    return s_->device_->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), primitiveCount, vertices, stride);
}

D3DResult D3D9Device::DrawIndexedPrimitiveUP(D3DPrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                             uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                             uint32_t stride)
{
    statistics_.drawCalls += 1;
    statistics_.primitives += primitiveCount;
    // minIndex and vertexCount describe the vertices that the indices may name: with 4 and 6,
    // every index must lie in 4 to 9. Indices are 16 bits wide, as the fixed format argument says.
    return s_->device_->DrawIndexedPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(type), minIndex, vertexCount, primitiveCount,
                                           indices, D3DFMT_INDEX16, vertices, stride);
}

// ---- The adapter object --------------------------------------------------------

D3D9Object* D3D9Object::Create()
{
    // The version constant lets the runtime check that it fits the headers this was built with;
    // null comes back if it doesn't. The caller owns the object returned and ends it with Release.
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return nullptr;
    auto* object = new D3D9Object;
    object->s_->d3d_ = d3d;
    return object;
}

D3D9Object::~D3D9Object()
{
    ReleaseCom(s_->d3d_);
}

void D3D9Object::Release()
{
    delete this;
}

D3DResult D3D9Object::GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode& mode)
{
    D3DDISPLAYMODE real{};
    const HRESULT result = s_->d3d_->GetAdapterDisplayMode(adapter, &real);
    // The fields are copied one by one rather than cast, and the caller's record is left alone on
    // failure.
    if (SUCCEEDED(result)) mode = D3DDisplayMode{real.Width, real.Height, real.RefreshRate, static_cast<D3DFormat>(real.Format)};
    return result;
}

uint32_t D3D9Object::GetAdapterModeCount(uint32_t adapter, D3DFormat format)
{
    return s_->d3d_->GetAdapterModeCount(adapter, static_cast<D3DFORMAT>(format));
}

D3DResult D3D9Object::CheckDeviceFormat(uint32_t adapter, D3DFormat adapterFormat, uint32_t usage, D3DResourceType type,
                                        D3DFormat format)
{
    // Asks about the hardware device type, as the object's other checks do, because CreateDevice
    // makes that type. An answer for another type would not hold for the device that is built.
    return s_->d3d_->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, static_cast<D3DFORMAT>(adapterFormat), usage,
                                   static_cast<D3DRESOURCETYPE>(type), static_cast<D3DFORMAT>(format));
}

D3DResult D3D9Object::CheckDepthStencilMatch(uint32_t adapter, D3DFormat adapterFormat, D3DFormat renderTargetFormat,
                                             D3DFormat depthFormat)
{
    return s_->d3d_->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, static_cast<D3DFORMAT>(adapterFormat),
                                        static_cast<D3DFORMAT>(renderTargetFormat), static_cast<D3DFORMAT>(depthFormat));
}

D3DResult D3D9Object::CheckDeviceMultiSampleType(uint32_t adapter, D3DFormat format, bool windowed, uint32_t type,
                                                 uint32_t* qualityLevels)
{
    // The device presents with the copy swap effect (rectangles), which
    // takes no multisampled back buffer.
    if (type != 0) return kD3DErrNotAvailable;
    DWORD levels = 0;
    const HRESULT result = s_->d3d_->CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, static_cast<D3DFORMAT>(format),
                                                            windowed, static_cast<D3DMULTISAMPLE_TYPE>(type), &levels);
    // The count of quality levels is optional, so a null pointer is skipped. It starts at 0 in
    // case the query fails without setting it.
    if (qualityLevels) *qualityLevels = levels;
    return result;
}

D3DResult D3D9Object::GetDeviceCaps(uint32_t adapter, D3DCaps& caps)
{
    D3DCAPS9 real{};
    const HRESULT result = s_->d3d_->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &real);
    if (SUCCEEDED(result)) {
        caps = D3DCaps{real.VertexShaderVersion, real.PixelShaderVersion, real.MaxTextureWidth, real.MaxTextureHeight,
                       real.PrimitiveMiscCaps, real.MaxActiveLights, real.MaxAnisotropy};
    }
    return result;
}

D3DResult D3D9Object::GetAdapterIdentifier(uint32_t adapter, D3DAdapterIdentifier& identifier)
{
    D3DADAPTER_IDENTIFIER9 real{};
    const HRESULT result = s_->d3d_->GetAdapterIdentifier(adapter, 0, &real);
    if (SUCCEEDED(result)) {
        // The copy takes as many bytes as the engine's arrays hold, so those must not be longer
        // than Direct3D's. A name that doesn't fit is cut, and the next line ends both strings in
        // any case.
        std::memcpy(identifier.driver, real.Driver, sizeof identifier.driver);
        std::memcpy(identifier.description, real.Description, sizeof identifier.description);
        identifier.driver[sizeof identifier.driver - 1] = identifier.description[sizeof identifier.description - 1] = '\0';
    }
    return result;
}

// Turns the engine's parameters into Direct3D's, creates the device and hands it to Initialize. On
// any failure the caller's pointer stays null and nothing is left to release. The IDirect3D9
// object is only borrowed.
D3DResult D3D9Object::CreateDevice(uint32_t adapter, void* window, uint32_t flags, D3DPresentParameters& parameters,
                                   D3D9Device** device)
{
    *device = nullptr;
    // Presenting rectangles needs the copy swap effect, which Direct3D 9
    // refuses with a multisampled back buffer.
    if (parameters.multiSampleType != 0) return kD3DErrNotAvailable;
    RECT client{};
    GetClientRect(static_cast<HWND>(window), &client);
    D3DPRESENT_PARAMETERS real{};
    real.BackBufferWidth = parameters.backBufferWidth;
    real.BackBufferHeight = parameters.backBufferHeight;
    real.BackBufferFormat = D3DFMT_UNKNOWN;   // the desktop's, as a window needs
    real.BackBufferCount = 1;
    real.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(parameters.multiSampleType);
    real.MultiSampleQuality = parameters.multiSampleQuality;
    real.SwapEffect = D3DSWAPEFFECT_COPY;   // Present with rectangles, and the picture kept after it
    // The picture goes to the parameters' own window if one is given, and otherwise to the focus
    // window.
    real.hDeviceWindow = static_cast<HWND>(parameters.deviceWindow ? parameters.deviceWindow : window);
    real.Windowed = TRUE;
    real.EnableAutoDepthStencil = parameters.enableAutoDepthStencil;
    real.AutoDepthStencilFormat = static_cast<D3DFORMAT>(parameters.autoDepthStencilFormat);
    real.Flags = parameters.flags;
    // Only the immediate interval is told apart; every other value becomes one picture per screen
    // refresh, so a request for two refreshes gives one.
    real.PresentationInterval = parameters.presentationInterval == kPresentIntervalImmediate ? D3DPRESENT_INTERVAL_IMMEDIATE
                                                                                           : D3DPRESENT_INTERVAL_ONE;
    IDirect3DDevice9* created = nullptr;
    // Without the preserve flag Direct3D 9 switches the calling thread's x87 unit to single
    // precision, and double arithmetic elsewhere in the program could lose digits.
    const HRESULT result = s_->d3d_->CreateDevice(adapter, D3DDEVTYPE_HAL, static_cast<HWND>(window),
                                              flags | D3DCREATE_FPU_PRESERVE, &real, &created);
    if (FAILED(result)) return result;
    auto* wrapper = new D3D9Device;
    D3DPresentParameters used = parameters;
    // Initialize has to learn the window really used. If the parameters left it null, Present and
    // GetFrontBufferData would otherwise measure no window at all.
    used.deviceWindow = real.hDeviceWindow;
    if (!wrapper->s_->Initialize(created, used)) {
        // The wrapper already holds the real device at this point, so deleting it releases the
        // device as well.
        delete wrapper;
        return kD3DErrNotAvailable;
    }
    *device = wrapper;
    return kD3DOk;
}
