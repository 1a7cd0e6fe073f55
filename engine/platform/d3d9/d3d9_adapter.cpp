// d3d9_adapter.cpp - the adapter object: the display's modes and formats,
// the device's capabilities, and the device made on a window.
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_internal.h"

#include <cstdio>

using namespace d3d9gl;

// Answers what a Direct3D 9 program asks before it has a device, then makes that device, with SDL
// describing the display. Adapter 0 is the one adapter: other numbers get an error or a count of
// zero. The queries work without an OpenGL context, so the answers on surface formats and sample
// counts come from rules written here and not from the driver. CreateDevice is the step that
// starts OpenGL, through the backend's Initialize, and it hands out a device only when that
// succeeded.
D3D9Object* D3D9Object::Create()
{
    // The display queries below go to SDL's video subsystem, so it must be running before this
    // object exists; otherwise the caller gets null.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return new D3D9Object();
}

D3D9Object::D3D9Object() : s_(std::make_unique<Backend>()) {}

D3D9Object::~D3D9Object() = default;

void D3D9Object::Release()
{
    // There is no reference count: one Release ends the object, and the pointer is dead
    // afterwards.
    delete this;
}

namespace {

// Only a desktop of two bytes a pixel gives a 16-bit format: 15 used bits mean X1R5G5B5, otherwise
// R5G6B5. Everything else, a failed query included, is reported as X8R8G8B8.
D3DFormat DesktopFormat()
{
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BYTESPERPIXEL(mode.format) == 2) {
        return SDL_PIXELTYPE(mode.format) == SDL_PIXELTYPE_PACKED16 && SDL_BITSPERPIXEL(mode.format) == 15
                   ? kFmtX1R5G5B5
                   : kFmtR5G6B5;
    }
    return kFmtX8R8G8B8;
}

}  // namespace

D3DResult D3D9Object::GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode& mode)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    SDL_DisplayMode sdl{};
    // Cleared first, so that when SDL cannot describe the desktop the size and refresh rate read 0
    // while the format is still filled in.
    mode = D3DDisplayMode{};
    mode.format = DesktopFormat();
    if (SDL_GetDesktopDisplayMode(0, &sdl) == 0) {
        mode.width = static_cast<uint32_t>(sdl.w);
        mode.height = static_cast<uint32_t>(sdl.h);
        mode.refreshRate = static_cast<uint32_t>(sdl.refresh_rate);
    }
    return kD3DOk;
}

uint32_t D3D9Object::GetAdapterModeCount(uint32_t adapter, D3DFormat format)
{
    if (adapter != 0) return 0;
    // SDL gives a negative count on failure; the loop then does not run and the answer is 0.
    const int count = SDL_GetNumDisplayModes(0);
    uint32_t matching = 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        const bool sixteen = SDL_BYTESPERPIXEL(mode.format) == 2;
        // Modes are told apart by pixel size alone, so a two-byte mode counts for R5G6B5 and
        // X1R5G5B5 alike.
        if ((format == kFmtX8R8G8B8 && !sixteen) || ((format == kFmtR5G6B5 || format == kFmtX1R5G5B5) && sixteen)) {
            ++matching;
        }
    }
    return matching;
}

D3DResult D3D9Object::CheckDeviceFormat(uint32_t adapter, D3DFormat, uint32_t usage, D3DResourceType type,
                                        D3DFormat format)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    // The usage decides before the resource type does: a depth format asked for as a texture
    // passes only with the depth-stencil usage, since the type test further down takes colour and
    // compressed formats.
    if (usage & kUsageDepthStencil) return IsDepthFormat(format) ? kD3DOk : kD3DErrNotAvailable;
    if (usage & kUsageRenderTarget) {
        const bool drawable = format == kFmtX8R8G8B8 || format == kFmtA8R8G8B8 || format == kFmtR5G6B5 ||
                              format == kFmtX1R5G5B5 || format == kFmtA1R5G5B5 || format == kFmtA4R4G4B4;
        return drawable ? kD3DOk : kD3DErrNotAvailable;
    }
    if (type == kRtypeTexture || type == kRtypeSurface) {
        return IsColourFormat(format) || D3DFormatIsCompressed(format) ? kD3DOk : kD3DErrNotAvailable;
    }
    return kD3DErrNotAvailable;
}

D3DResult D3D9Object::CheckDepthStencilMatch(uint32_t adapter, D3DFormat, D3DFormat, D3DFormat depthFormat)
{
    return adapter == 0 && IsDepthFormat(depthFormat) ? kD3DOk : kD3DErrNotAvailable;
}

D3DResult D3D9Object::CheckDeviceMultiSampleType(uint32_t adapter, D3DFormat, bool, uint32_t type,
                                                 uint32_t* qualityLevels)
{
    // None, 2 or 4 samples: every OpenGL 3.3 driver has at least 4.
    if (qualityLevels) *qualityLevels = 1;
    // One quality level means that quality 0 is the only one to ask for.
    return adapter == 0 && (type == 0 || type == 2 || type == 4) ? kD3DOk : kD3DErrNotAvailable;
}

D3DResult D3D9Object::GetDeviceCaps(uint32_t adapter, D3DCaps& caps)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    caps = FixedFunctionCaps();
    return kD3DOk;
}

D3DResult D3D9Object::GetAdapterIdentifier(uint32_t adapter, D3DAdapterIdentifier& identifier)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    identifier = D3DAdapterIdentifier{};
    std::snprintf(identifier.driver, sizeof identifier.driver, "OpenGL");
    // glGetString needs a current context. Before a device exists the description therefore falls
    // back to "OpenGL (3.3)".
    const bool current = SDL_GL_GetCurrentContext() != nullptr;
    const char* renderer = reinterpret_cast<const char*>(current ? glGetString(GL_RENDERER) : nullptr);
    const char* version = reinterpret_cast<const char*>(current ? glGetString(GL_VERSION) : nullptr);
    std::snprintf(identifier.description, sizeof identifier.description, "%s (%s)", renderer ? renderer : "OpenGL",
                  version ? version : "3.3");
    return kD3DOk;
}

D3DResult D3D9Object::CreateDevice(uint32_t adapter, void* window, uint32_t, D3DPresentParameters& parameters,
                                   D3D9Device** device)
{
    *device = nullptr;
    if (adapter != 0 || !window) return kD3DErrInvalidCall;
    // A size of 0 is refused; it does not stand for the window's size as it does in Direct3D's
    // windowed mode.
    if (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0) return kD3DErrInvalidCall;
    if (parameters.backBufferFormat != kFmtX8R8G8B8 && parameters.backBufferFormat != kFmtR5G6B5 &&
        parameters.backBufferFormat != kFmtX1R5G5B5) {
        return kD3DErrNotAvailable;
    }
    auto* created = new D3D9Device();
    // Set before Initialize, which creates the OpenGL context on this window. If that fails, the
    // device's destructor copes with whatever part was set up.
    created->window_ = window;
    if (!created->s_->Initialize(parameters)) {
        delete created;
        return kD3DErrNotAvailable;
    }
    *device = created;
    return kD3DOk;
}
