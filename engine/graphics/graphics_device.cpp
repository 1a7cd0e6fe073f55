// graphics_device.cpp - device creation, the format table, the depth buffer.
#include "engine/graphics/graphics_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/frame.h"
#include "engine/platform/window/platform_window.h"

namespace {

// Creates and releases the Direct3D 9 object, the device and the depth buffer, all held in this
// one record, which Graphics() shares with the rest of the layer. CreateGraphicsDevice makes the
// Direct3D object, then the device for the current screen settings, then has the adapter confirm a
// pixel format for each role, and last makes the depth buffer, whose format comes from that table.
// When the device or the depth buffer cannot be made, ReleaseGraphicsDevice undoes what exists.
// CheckLostDevice only reports the state of a lost device; tearing down and building again is the
// caller's work.
GraphicsDevice g_graphics;

// These names go to the log only. A format without a case, kFmtUnknown included, is printed as
// unknown.
const char* FormatName(D3DFormat format)
{
    switch (format) {
    case kFmtA8R8G8B8: return "D_D3DFMT_A8R8G8B8";
    case kFmtX8R8G8B8: return "D_D3DFMT_X8R8G8B8";
    case kFmtR5G6B5: return "D_D3DFMT_R5G6B5";
    case kFmtX1R5G5B5: return "D_D3DFMT_X1R5G5B5";
    case kFmtA1R5G5B5: return "D_D3DFMT_A1R5G5B5";
    case kFmtA4R4G4B4: return "D_D3DFMT_A4R4G4B4";
    case kFmtD16: return "D3DFMT_D16";
    case kFmtD24X8: return "D3DFMT_D24X8";
    case kFmtD32: return "D3DFMT_D32";
    case kFmtDxt1: return "D_D3DFMT_DXT1";
    case kFmtDxt2: return "D_D3DFMT_DXT2";
    case kFmtDxt3: return "D_D3DFMT_DXT3";
    case kFmtDxt4: return "D_D3DFMT_DXT4";
    case kFmtDxt5: return "D_D3DFMT_DXT5";
    default: return "D_D3DFMT_UNKNOWN";
    }
}

// The first candidate the adapter accepts for the role, or kFmtUnknown.
D3DFormat Choose(std::initializer_list<D3DFormat> candidates, uint32_t usage)
{
    // The list is in order of preference, and the search stops at the first format accepted.
    for (const D3DFormat format : candidates) {
        // The question is put relative to the screen format, so formats.screen must be filled in
        // before the first call.
        if (g_graphics.direct3d->CheckDeviceFormat(0, g_graphics.formats.screen, usage, kRtypeTexture, format) == kD3DOk) {
            return format;
        }
    }
    return kFmtUnknown;
}

// For roles the engine cannot run without: a miss leaves the role at kFmtUnknown and makes
// FillFormatTable fail. Usage 0 asks for an ordinary texture, not a render target.
bool ChooseRequired(D3DFormat& role, std::initializer_list<D3DFormat> candidates, const char* chosenLine,
                    const char* missingLine)
{
    role = Choose(candidates, 0);
    if (role == kFmtUnknown) {
        WriteLog(missingLine);
        return false;
    }
    WriteLogFormat(chosenLine, FormatName(role));
    return true;
}

bool FillFormatTable(int colourBits)
{
    DeviceFormatTable& f = g_graphics.formats;
    // The screen format is kept across the clearing, since Choose reads it from this same table.
    // The other roles start from zero, so nothing chosen for an earlier device survives.
    const D3DFormat screen = f.screen;
    std::memset(&f, 0, sizeof f);
    f.screen = screen;
    // The first depth format that matches the screen format wins, so a 16-bit depth buffer is
    // taken even where 24 or 32 bits would also work.
    for (const D3DFormat depth : {kFmtD16, kFmtD24X8, kFmtD32}) {
        if (g_graphics.direct3d->CheckDepthStencilMatch(0, screen, screen, depth) == kD3DOk) {
            f.depth = depth;
            break;
        }
    }
    if (f.depth == kFmtUnknown) {
        WriteLog("使用できる Zバッファフォーマットが見つかりませんでした\n");
        return false;
    }
    WriteLogFormat("Ｚバッファのフォーマットは %s です", FormatName(f.depth));
    if (!ChooseRequired(f.colour16, {kFmtR5G6B5, kFmtX1R5G5B5}, "16bit カラーフォーマットは %s です",
                        "使用できる 16bit カラーフォーマットが見つかりませんでした\n")) {
        return false;
    }
    f.colour32 = Choose({kFmtX8R8G8B8}, 0);
    // Without a 32-bit colour format, 32-bit pictures use the 16-bit choice. That one is required
    // above, so the role is never left unknown.
    if (f.colour32 == kFmtUnknown) f.colour32 = f.colour16;
    WriteLogFormat("32bit カラーフォーマットは %s です", FormatName(f.colour32));
    // Each list ends in a format of another depth, so a 16-bit role can end up with a 32-bit
    // format and the other way round. The role name tells what was wanted, the stored format what
    // was obtained.
    if (!ChooseRequired(f.alpha16, {kFmtA4R4G4B4, kFmtA8R8G8B8}, "アルファ付き 16bit カラーフォーマットは %s です",
                        "使用できるアルファ付き 16bit カラーフォーマットが見つかりませんでした\n") ||
        !ChooseRequired(f.alpha32, {kFmtA8R8G8B8, kFmtA4R4G4B4}, "アルファ付き 32bit カラーフォーマットは %s です",
                        "使用できるアルファ付き 32bit カラーフォーマットが見つかりませんでした\n") ||
        !ChooseRequired(f.alphaTest16, {kFmtA1R5G5B5, kFmtA8R8G8B8, kFmtA4R4G4B4},
                        "アルファテスト用 16bit カラーフォーマットは %s です",
                        "使用できるアルファテスト用 16bit カラーフォーマットが見つかりませんでした\n") ||
        !ChooseRequired(f.alphaTest32, {kFmtA8R8G8B8, kFmtA1R5G5B5, kFmtA4R4G4B4},
                        "アルファテスト用 32bit カラーフォーマットは %s です",
                        "使用できるアルファテスト用 32bit カラーフォーマットが見つかりませんでした\n")) {
        return false;
    }
    const D3DFormat dxt[5] = {kFmtDxt1, kFmtDxt2, kFmtDxt3, kFmtDxt4, kFmtDxt5};
    for (int k = 0; k < 5; ++k) {
        const bool usable = Choose({dxt[k]}, 0) != kFmtUnknown;
        // An unsupported DXT format is replaced by a plain one: DXT1 by the alpha-test format,
        // DXT2 to DXT5 by the 32-bit alpha format. Readers must therefore test the stored format
        // to learn whether a texture holds blocks.
        f.dxt[k] = usable ? dxt[k] : (k == 0 ? f.alphaTest16 : f.alpha32);
        if (usable) {
            WriteLogFormat("DXT%d フォーマットは %s です", k + 1, FormatName(dxt[k]));
        } else {
            WriteLogFormat("DXT%d フォーマットは使えません", k + 1);
        }
    }
    // Draw-target roles are optional: a miss is logged and the role stays kFmtUnknown, so device
    // creation goes on and only making an image of that role fails later.
    auto drawTarget = [&](D3DFormat& role, std::initializer_list<D3DFormat> candidates, const char* chosen,
                          const char* missing) {
        role = Choose(candidates, kUsageRenderTarget);
        if (role == kFmtUnknown) WriteLog(missing);
        else WriteLogFormat(chosen, FormatName(role));
    };
    // Only the order of preference differs between the branches: a 5-6-5 screen tries 5-6-5 first,
    // any other screen 1-5-5-5 first.
    if (screen == kFmtR5G6B5) {
        drawTarget(f.drawTarget16, {kFmtR5G6B5, kFmtX1R5G5B5, kFmtX8R8G8B8}, "描画用 16bit カラーフォーマットは %s です",
                   "使用できる描画用 16bit カラーフォーマットがありませんでした\n");
    } else {
        drawTarget(f.drawTarget16, {kFmtX1R5G5B5, kFmtR5G6B5, kFmtX8R8G8B8}, "描画用 16bit カラーフォーマットは %s です",
                   "使用できる描画用 16bit カラーフォーマットがありませんでした\n");
    }
    drawTarget(f.drawTarget32, {kFmtX8R8G8B8, kFmtR5G6B5, kFmtX1R5G5B5}, "描画用 32bit カラーフォーマットは %s です",
               "使用できる描画用 32bit カラーフォーマットがありませんでした\n");
    drawTarget(f.drawTargetAlpha32, {kFmtA8R8G8B8, kFmtA4R4G4B4}, "描画用アルファ付き 32bit カラーフォーマットは %s です",
               "使用できる描画用アルファ付き 32bit カラーフォーマットがありませんでした\n");
    f.drawTargetScreen = colourBits == 32 ? f.drawTarget32 : f.drawTarget16;
    f.alphaTestScreen = colourBits == 32 ? f.alphaTest32 : f.alphaTest16;
    return true;
}

}  // namespace

// Surfaces go before the device that made them, and the device before the Direct3D object. The
// back buffer pointer is only forgotten here, not released. Each step checks for null, so a
// half-built or already released record can be passed through again.
void ReleaseGraphicsDevice()
{
    GraphicsDevice& g = g_graphics;
    if (g.depthSurface) g.depthSurface->Release();
    if (g.subBackBuffer) g.subBackBuffer->Release();
    g.depthSurface = g.subBackBuffer = nullptr;
    g.backBuffer = nullptr;
    delete g.device;
    g.device = nullptr;
    if (g.direct3d) g.direct3d->Release();
    g.direct3d = nullptr;
    g.direct3dInUse = false;
    // A new device starts outside a scene, so the open mark must not carry over from the old one.
    g.sceneOpen = false;
}

namespace {

// Read only while a device is being made; a change has no effect on the device in use.
int g_antialiasSamples = 0;   // -1 automatic

// Works on a local device pointer until the final device stands, and only then stores it in the
// record. The back buffer's real format is read afterwards and drives the format table.
bool CreateDevice()
{
    GraphicsDevice& g = g_graphics;
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    WriteLog("IDirect3DDevice9 オブジェクトを取得します.... ");
    D3DPresentParameters parameters{};
    parameters.backBufferWidth = static_cast<uint32_t>(width);
    parameters.backBufferHeight = static_cast<uint32_t>(height);
    parameters.backBufferCount = 1;
    parameters.deviceWindow = PlatformNativeWindow();
    parameters.presentationInterval = g.noVsync ? kPresentIntervalImmediate : kPresentIntervalOne;
    parameters.swapEffect = 3;
    parameters.flags = 1;
    if (IsWindowModeOn()) {
        parameters.windowed = 1;
        D3DDisplayMode mode{};
        g.direct3d->GetAdapterDisplayMode(0, mode);
        parameters.backBufferFormat = mode.format;
        // In a window the back buffer takes the desktop's format, so the colour depth has to
        // follow it. Asking for 16 bits on an X8R8G8B8 desktop gives 32, and the new depth is
        // stored so that later GetScreenSettings calls agree. A desktop format not listed keeps
        // the depth asked for.
        const int followed = mode.format == kFmtX8R8G8B8 ? 32
                             : (mode.format == kFmtR5G6B5 || mode.format == kFmtX1R5G5B5 || mode.format == kFmtA1R5G5B5) ? 16
                                                                                                                          : bits;
        if (followed != bits) StoreScreenMode(width, height, followed, refresh);
        bits = followed;
    } else {
        parameters.windowed = 0;
        parameters.fullScreenRefreshRate = static_cast<uint32_t>(refresh);
        if (bits == 16) {
            // Full screen at 16 bits takes 5-6-5 when the adapter lists at least one mode in it,
            // else 1-5-5-5.
            parameters.backBufferFormat = g.direct3d->GetAdapterModeCount(0, kFmtR5G6B5) > 0 ? kFmtR5G6B5 : kFmtX1R5G5B5;
        } else if (bits == 32) {
            parameters.backBufferFormat = kFmtX8R8G8B8;
        } else {
            WriteLog("非対応のバックバッファービット深度が指定されました\n");
            return false;
        }
    }
    D3DCaps adapterCaps{};
    g.direct3d->GetDeviceCaps(0, adapterCaps);
    // The low 16 bits of a shader version hold major and minor, so 0xFFFE0200 gives 0x200, version
    // 2.0, and passes, while 0xFFFF0104 gives 0x104 and fails. Both shader kinds must reach 2.0.
    g.hardwareVertexCapable = (adapterCaps.vertexShaderVersion & 0xFFFF) >= 0x200 &&
                              (adapterCaps.pixelShaderVersion & 0xFFFF) >= 0x200;
    D3D9Device* device = nullptr;
    if (g.direct3d->CreateDevice(0, PlatformNativeWindow(), g.hardwareVertexCapable ? 0x80 : 0x20, parameters,
                                 &device) == kD3DOk) {
        WriteLog("ハードウエア頂点演算を使用します\n");
    } else {
        // Cleared before the retry, because the anti-aliasing step below and the shader flags
        // further down read it to know which kind of device was obtained.
        g.hardwareVertexCapable = false;
        if (g.direct3d->CreateDevice(0, PlatformNativeWindow(), 0x20, parameters, &device) != kD3DOk) {
            WriteLog("Direct3DDevice9 の作成に失敗しました\n");
            return false;
        }
        WriteLog("ソフトウエア頂点演算を使用します\n");
    }
    // Anti-aliasing: the device made again with a multisampled back buffer,
    // where it is asked for (automatically: on a graphics card's renderer).
    const int asked = g_antialiasSamples < 0 ? (device->IsSoftwareRenderer() ? 0 : 4) : g_antialiasSamples;
    g.multiSampleType = 0;
    if (asked > 0 && g.direct3d->CheckDeviceMultiSampleType(0, parameters.backBufferFormat, parameters.windowed != 0,
                                                            static_cast<uint32_t>(asked), nullptr) == kD3DOk) {
        D3DPresentParameters sampled = parameters;
        sampled.multiSampleType = static_cast<uint32_t>(asked);
        D3D9Device* again = nullptr;
        // The plain device is deleted before another is made for the same window. If the
        // multisampled one is then refused, the plain one has to be made again from the unchanged
        // parameters.
        delete device;
        if (g.direct3d->CreateDevice(0, PlatformNativeWindow(), g.hardwareVertexCapable ? 0x80 : 0x20, sampled, &again) ==
            kD3DOk) {
            device = again;
            g.multiSampleType = sampled.multiSampleType;
        } else if (g.direct3d->CreateDevice(0, PlatformNativeWindow(), g.hardwareVertexCapable ? 0x80 : 0x20, parameters,
                                            &device) != kD3DOk) {
            WriteLog("Direct3DDevice9 の作成に失敗しました\n");
            return false;
        }
    }
    WriteLogFormat("アンチエイリアス: %d サンプル%s\n", static_cast<int>(g.multiSampleType),
                   g_antialiasSamples < 0 ? " (自動)" : "");
    g.device = device;
    device->SetRenderState(kRsZEnable, 1);
    const D3DColor clear = GetClearColour();
    // Three rounds of clear and present put the clear colour on the window, and the clear after
    // the loop leaves the back buffer ready for the first frame.
    for (int i = 0; i < 3; ++i) {
        device->Clear(0, nullptr, kClearTarget, clear, 1.0f, 0);
        device->Present(nullptr, nullptr);
    }
    device->Clear(0, nullptr, kClearTarget, clear, 1.0f, 0);
    device->GetBackBuffer(&g.backBuffer);
    WriteLog("成功\n");
    g.caps = device->Caps();
    // A device that fell back to software vertex processing counts as having no shaders, whatever
    // its capabilities report.
    g.vertexShaderUsable = g.hardwareVertexCapable && (g.caps.vertexShaderVersion & 0xFFFF) >= 0x200;
    g.pixelShaderUsable = g.hardwareVertexCapable && (g.caps.pixelShaderVersion & 0xFFFF) >= 0x200;
    g.blendOpCapable = (g.caps.primitiveMiscCaps & (1u << 11)) != 0;
    const uint32_t maxSize = std::min(g.caps.maxTextureWidth, g.caps.maxTextureHeight);
    // The smaller side limit serves for both directions: 8192 x 4096 gives 4096. A device
    // reporting 0 is treated as allowing 256. Image splitting relies on this value.
    g.maxTextureSize = maxSize ? static_cast<int>(maxSize) : 256;
    D3DAdapterIdentifier identifier{};
    g.direct3d->GetAdapterIdentifier(0, identifier);
    WriteLogFormat("Driver:%s  Description:%s", identifier.driver, identifier.description);
    // Taken from the back buffer actually made, and set before FillFormatTable, which compares
    // every candidate with it.
    g.formats.screen = g.backBuffer->Format();
    const char* screenName = g.formats.screen == kFmtX8R8G8B8 ? "D3DFMT_X8R8G8B8"
                             : g.formats.screen == kFmtR5G6B5 ? "D3DFMT_R5G6B5"
                                                              : "D3DFMT_X1R5G5B5";
    WriteLogFormat("画面のフォーマットは %s です", screenName);
    return FillFormatTable(bits);
}

bool CreateDepthBuffer()
{
    GraphicsDevice& g = g_graphics;
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    // Both sides are rounded up to powers of two: a 640 x 480 screen gets a 1024 x 512 depth
    // buffer.
    g.depthWidth = NextPowerOfTwo(width);
    g.depthHeight = NextPowerOfTwo(height);
    WriteLog("Ｚバッファを作成します.... ");
    // The sample type is the one the back buffer ended up with; Direct3D 9 needs the depth buffer
    // and the render target to agree on it.
    if (g.device->CreateDepthStencilSurface(static_cast<uint32_t>(g.depthWidth), static_cast<uint32_t>(g.depthHeight),
                                            g.formats.depth, g.multiSampleType, g.multiSampleQuality, true,
                                            &g.depthSurface) != kD3DOk) {
        WriteLog("Ｚバッファの作成に失敗しました\n");
        return false;
    }
    g.device->SetDepthStencilSurface(g.depthSurface);
    g.device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
    WriteLog("成功\n");
    return true;
}

}  // namespace

void SetAntialiasSamples(int samples)
{
    // Every negative value is folded into -1, the automatic setting.
    g_antialiasSamples = samples < 0 ? -1 : samples;
}

int CreateGraphicsDevice()
{
    GraphicsDevice& g = g_graphics;
    g.direct3dInUse = false;
    g.drawnWidth = g.drawnHeight = 0;
    g.loggedFitWidth = g.loggedFitHeight = 0;
    WriteLog("IDirect3D9 オブジェクトを取得します.... ");
    g.direct3d = D3D9Object::Create();
    if (!g.direct3d) {
        WriteLog("IDirect3D9 オブジェクトの取得に失敗しました\n");
        return -1;
    }
    WriteLog("成功\n");
    // The order matters: CreateDepthBuffer uses the device and the depth format that CreateDevice
    // found, and is skipped when that fails.
    if (CreateDevice() && CreateDepthBuffer()) {
        g.direct3dInUse = true;
        g.deviceLost = false;
        WriteLog("プログラマブルシェーダーを使用しません\n");
        return 0;
    }
    ReleaseGraphicsDevice();
    WriteLog("グラフィックスデバイスを作成できませんでした\n");
    return -1;
}

GraphicsDevice& Graphics()
{
    return g_graphics;
}

bool IsGraphicsRunning() { return g_graphics.running; }
void SetGraphicsRunning(bool running) { g_graphics.running = running; }
bool HasGraphicsDevice() { return g_graphics.device != nullptr; }
bool WaitsForVerticalBlank() { return !g_graphics.noVsync; }
int GetDrawnHeight() { return g_graphics.drawnHeight; }
uint64_t DeviceDrawCalls() { return g_graphics.device ? g_graphics.device->Statistics().drawCalls : 0; }

LostDeviceCheck CheckLostDevice()
{
    GraphicsDevice& g = g_graphics;
    // While the layer is not running, or the device is present and not marked lost, the answer is
    // Ready without asking the driver.
    if (!g.running || (!g.deviceLost && g.device)) return LostDeviceCheck::Ready;
    if (!g.device) return LostDeviceCheck::MakeAnew;
    const D3DResult level = g.device->TestCooperativeLevel();
    if (level == kD3DErrDeviceLost) return LostDeviceCheck::StillLost;
    // Neither lost nor usable, such as a device waiting for a reset: it is not reset here but
    // replaced.
    if (level != kD3DOk) return LostDeviceCheck::MakeAnew;
    g.deviceLost = false;
    return LostDeviceCheck::Ready;
}

int NextPowerOfTwo(int n)
{
    // Values of 1 or less give 1, 800 gives 1024 and 1024 stays 1024. The loop ends at 2^30,
    // before the shift could overflow an int.
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

int SetWaitVSyncFlag(int flag)
{
    // Stored even without a device, since CreateDevice reads it for the next one; an existing
    // device is switched at once.
    g_graphics.noVsync = flag == 0;
    if (g_graphics.device) g_graphics.device->SetPresentInterval(g_graphics.noVsync ? kPresentIntervalImmediate : kPresentIntervalOne);
    return 0;
}

// Writes straight to the device, past the cached setters of frame.h, and does nothing when there
// is no device.
void ApplyInitialDeviceState()
{
    D3D9Device* device = g_graphics.device;
    if (!device) return;
    device->SetRenderState(kRsCullMode, kCullNone);
    device->SetRenderState(kRsLighting, 1);
    device->SetRenderState(kRsShadeMode, kShadeGouraud);
    device->SetRenderState(kRsDitherEnable, 0);
    device->SetRenderState(kRsSpecularEnable, 1);
    device->SetRenderState(kRsAmbientMaterialSource, kMcsMaterial);
    device->SetRenderState(kRsScissorTestEnable, 1);
}
