// frame.cpp - per-frame device work, draw targets, the vertex batch and the
// render-state cache.
#include "engine/graphics/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/time_random.h"
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"
#include "engine/platform/codec/picture_codecs.h"
#include "engine/platform/window/platform_window.h"

namespace {

// Keeps in one static g_frame a mirror of the device's states, the queued vertices, the draw
// target and its clip area. Vertices written through QueueBatchVertices wait until
// FlushVertexBatch opens a scene and draws them in one call. They are drawn with the states in
// force at that moment, so a setter that meets a new value flushes first, then tells the device,
// then records the value. Target changes, clears and the present flush, end the scene and leave it
// to a later flush to reopen it. InitializeRenderStateCache needs a device and gives mirror and
// queue their start values.
struct RenderStateCache {
    // While true, setters send even a value equal to the cached one; ReapplyDeviceState holds it
    // for the length of its replay.
    bool forceReapply;
    int depthTest, depthWrite;
    uint32_t depthFunc;
    float depthBias;
    int culling;
    uint32_t shading;
    int lighting, specular, diffuseFromVertex, specularFromVertex;
    uint32_t ambient;
    int fogEnable;
    uint32_t fogMode, fogColour;
    float fogStart, fogEnd, fogDensity;
    uint32_t addressU[kMaxSamplers], addressV[kMaxSamplers];
    int filterMode;
    int maxAnisotropy;
    D3DViewport viewport;
    D3DRect scissor;
    D3D9Surface* renderTarget;
    uint32_t fvf;
    uint32_t renderStates[kRsCount];
    // False until SetRenderStateCached first sees the state, so a zero in renderStates is not
    // mistaken for a value the device was given.
    bool renderStateKnown[kRsCount];
    uint32_t stageStates[kTssCount];
    bool stageStateKnown[kTssCount];
    D3D9Texture* texture;
    RenderCacheStatistics statistics;
};

struct VertexBatchState {
    // The array lengths are the real limits of the queue: kBatchCapacity, which QueueBatchVertices
    // checks against, must not exceed them. Only one array is in use at a time, the one named by
    // layout.
    BatchVertex0 layout0[3225];
    BatchVertex1 layout1[2340];
    BatchVertex2 layout2[1638];
    int count;
    int layout;
    D3DPrimitiveType type;
    uint32_t diffuse;
};

struct FrameState {
    RenderStateCache cache;
    VertexBatchState batch;
    // Zero or above is an image handle; a negative value is one of the screen targets such as
    // kDrawTargetBack.
    int drawTarget;
    DrawArea area;
    DefaultView view;
    int32_t frontScreenTimer;
};

FrameState g_frame;
DrawViewHooks g_viewHooks{};

D3D9Device* Device()
{
    return Graphics().device;
}

void* BatchArray(int layout)
{
    switch (layout) {
    case 0: return g_frame.batch.layout0;
    case 1: return g_frame.batch.layout1;
    default: return g_frame.batch.layout2;
    }
}

// Bytes per vertex, which must match the BatchVertex structs, since both the write position in the
// queue and the draw call step by it. With four-byte fields that is 5, 7 and 10 fields: 20, 28 and
// 40 bytes.
int BatchStride(int layout)
{
    return layout == 0 ? 20 : layout == 1 ? 28 : 40;
}

// Turns a vertex count into the primitive count the draw call wants. Six vertices make 3 listed
// lines, 5 strip lines, 2 listed triangles, or 4 triangles in the default case of strips and fans.
// Strips need at least two vertices and fans three, or the result is not positive.
int PrimitiveCount(D3DPrimitiveType type, int vertices)
{
    switch (type) {
    case kPtPointList: return vertices;
    case kPtLineList: return vertices / 2;
    case kPtLineStrip: return vertices - 1;
    case kPtTriangleList: return vertices / 3;
    default: return vertices - 2;
    }
}

// The cache rule: unchanged values cost one comparison; a change flushes the
// batch and reaches the device.
template <typename T, typename Send>
int Cached(T& slot, const T& value, Send send)
{
    RenderStateCache& c = g_frame.cache;
    if (!Device()) return -1;
    if (!c.forceReapply && slot == value) {
        c.statistics.avoided += 1;
        return 0;
    }
    // Queued vertices were meant for the old value, so they are drawn before the device changes.
    // The flush can itself come back here through SetFvfCached, which is harmless because the
    // queue count is already zero by then.
    FlushVertexBatch();
    send();
    slot = value;
    c.statistics.sent += 1;
    return 0;
}

// The surface of a draw-target image, or null.
D3D9Surface* ImageTargetSurface(int image, int* width = nullptr, int* height = nullptr)
{
    // Width and height are written only on success, so a caller can fill them with a fallback
    // beforehand, as GetDrawTargetSize does with the screen size.
    const ImageRecord* r = image >= 0 ? GetImageRecord(image) : nullptr;
    if (!r || !r->textureSet || !r->textureSet->drawTarget || !r->textureSet->pieces[0].surface) return nullptr;
    if (width) *width = r->width;
    if (height) *height = r->height;
    return r->textureSet->pieces[0].surface;
}

// A valid draw-target image wins, then the sub back buffer if there is one, then the back buffer.
// An image handle that no longer yields a surface therefore falls through to the screen instead of
// giving null.
D3D9Surface* TargetSurface()
{
    GraphicsDevice& g = Graphics();
    if (D3D9Surface* image = ImageTargetSurface(g_frame.drawTarget)) return image;
    return g.subBackBuffer ? g.subBackBuffer : g.backBuffer;
}

void ResetDefaultView(int width, int height)
{
    // The camera distance at which a 60 degree vertical view (1.0471976 radians) spans exactly the
    // target's height at z = 0, so one unit there is one pixel. 0.57735026 is the tangent of half
    // that angle: for a height of 480, d = 240 / 0.57735026, about 415.7, with the near plane at
    // 41.6 and the far one at 20415.7.
    const float d = static_cast<float>(height / 2) / 0.57735026f;
    DefaultView& v = g_frame.view;
    v.cameraX = width * 0.5f;
    v.cameraY = height * 0.5f;
    v.cameraZ = -d;
    v.nearPlane = d * 0.1f;
    v.farPlane = d + 20000.0f;
    v.fieldOfView = 1.0471976f;
}

}  // namespace

// ---- Scene bracket and batch -------------------------------------------------------

void BeginSceneIfNeeded()
{
    GraphicsDevice& g = Graphics();
    if (!g.device || g.sceneOpen) return;
    g.device->BeginScene();
    g.sceneOpen = true;
    // Each scene starts with stage 0 empty in the cache and on the device alike. A texture set
    // before the scene opened has to be set again.
    g_frame.cache.texture = nullptr;
    g.device->SetTexture(0, nullptr);
}

// Does not flush. Callers that want the queue drawn flush first, because a flush afterwards would
// open the scene again.
void EndSceneIfOpen()
{
    GraphicsDevice& g = Graphics();
    if (!g.device || !g.sceneOpen) return;
    g.device->EndScene();
    g.sceneOpen = false;
}

// Draws the whole queue as one primitive batch. With a quit requested or an empty clip area the
// vertices are dropped, not kept for later, and the result is still 0; only a missing device gives
// -1 and leaves the queue as it was.
int FlushVertexBatch()
{
    VertexBatchState& b = g_frame.batch;
    if (!Device()) return -1;
    if (b.count == 0) return 0;
    const int count = b.count;
    b.count = 0;   // before drawing: the setters below must not flush again
    if (!IsQuitRequested() && !GetDrawArea().empty) {
        BeginSceneIfNeeded();
        SetFvfCached(kBatchFvf[b.layout]);
        // DrawPrimitiveUP reads the vertices during the call, so the same array can be refilled as
        // soon as it returns.
        Device()->DrawPrimitiveUP(b.type, static_cast<uint32_t>(PrimitiveCount(b.type, count)), BatchArray(b.layout),
                                  static_cast<uint32_t>(BatchStride(b.layout)));
    }
    return 0;
}

// Reserves room for count vertices and returns where to write them, or null for a bad layout or a
// count that could never fit. The vertices count as queued at once, so the caller must fill them
// before calling anything that may flush. Calls with the same layout and type end up in one draw,
// which suits lists; separate strips need a flush between them.
void* QueueBatchVertices(int layout, D3DPrimitiveType type, int count)
{
    VertexBatchState& b = g_frame.batch;
    if (layout < 0 || layout > 2 || count <= 0 || count > kBatchCapacity[layout]) return nullptr;
    // One draw call can hold only one layout and one primitive type, so a change of either empties
    // the queue, as does lack of room. With layout 1 and 2338 of 2340 vertices queued, asking for
    // 3 more flushes and starts again at the front.
    if (b.layout != layout || b.type != type || b.count + count > kBatchCapacity[layout]) {
        FlushVertexBatch();
        b.layout = layout;
        b.type = type;
    }
    void* at = static_cast<char*>(BatchArray(layout)) + static_cast<size_t>(b.count) * BatchStride(layout);
    b.count += count;
    return at;
}

int QueuedBatchVertices()
{
    return g_frame.batch.count;
}

// Only stores the colour for later vertices to pick up through BatchDiffuse. Vertices already
// queued carry their own, so no flush is needed.
void SetBatchDiffuse(uint32_t argb)
{
    g_frame.batch.diffuse = argb;
}

uint32_t BatchDiffuse()
{
    return g_frame.batch.diffuse;
}

// ---- Render-state cache ----------------------------------------------------------------

int SetDepthTestCached(int enable)
{
    // Only 1 enables the test; 2 or -1 counts as off. Reducing the value before the comparison
    // keeps equal settings from looking like a change.
    const int value = enable == 1 ? 1 : 0;
    return Cached(g_frame.cache.depthTest, value, [&] { Device()->SetRenderState(kRsZEnable, static_cast<uint32_t>(value)); });
}

int SetDepthWriteCached(int enable)
{
    return Cached(g_frame.cache.depthWrite, enable, [&] { Device()->SetRenderState(kRsZWriteEnable, static_cast<uint32_t>(enable)); });
}

int SetDepthFuncCached(uint32_t func)
{
    return Cached(g_frame.cache.depthFunc, func, [&] { Device()->SetRenderState(kRsZFunc, func); });
}

int SetDepthBiasCached(float bias)
{
    return Cached(g_frame.cache.depthBias, bias, [&] {
        // SetRenderState takes a 32-bit integer, and Direct3D wants the float's bit pattern in it,
        // not its rounded value: 1.0f goes as 0x3F800000. The fog distances and density below are
        // passed the same way.
        uint32_t bits;
        std::memcpy(&bits, &bias, sizeof bits);
        Device()->SetRenderState(kRsDepthBias, bits);
    });
}

int SetCullingCached(int mode)
{
    return Cached(g_frame.cache.culling, mode, [&] {
        Device()->SetRenderState(kRsCullMode, mode == 1 ? kCullCcw : mode == 2 ? kCullCw : kCullNone);
    });
}

int SetShadingCached(uint32_t mode)
{
    return Cached(g_frame.cache.shading, mode, [&] { Device()->SetRenderState(kRsShadeMode, mode); });
}

int SetLightingCached(int enable)
{
    return Cached(g_frame.cache.lighting, enable, [&] { Device()->SetRenderState(kRsLighting, static_cast<uint32_t>(enable)); });
}

int SetSpecularCached(int enable)
{
    return Cached(g_frame.cache.specular, enable, [&] { Device()->SetRenderState(kRsSpecularEnable, static_cast<uint32_t>(enable)); });
}

int SetDiffuseFromVertexCached(int fromVertex)
{
    const int value = fromVertex != 0;
    return Cached(g_frame.cache.diffuseFromVertex, value, [&] {
        Device()->SetRenderState(kRsDiffuseMaterialSource, value ? kMcsColor1 : kMcsMaterial);
    });
}

int SetSpecularFromVertexCached(int fromVertex)
{
    const int value = fromVertex != 0;
    return Cached(g_frame.cache.specularFromVertex, value, [&] {
        Device()->SetRenderState(kRsSpecularMaterialSource, value ? kMcsColor2 : kMcsMaterial);
    });
}

int SetAmbientColourCached(uint32_t argb)
{
    return Cached(g_frame.cache.ambient, argb, [&] { Device()->SetRenderState(kRsAmbient, argb); });
}

int SetFogCached(int enable, uint32_t mode, uint32_t colour, float start, float end, float density)
{
    RenderStateCache& c = g_frame.cache;
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    Cached(c.fogEnable, enable, [&] { Device()->SetRenderState(kRsFogEnable, static_cast<uint32_t>(enable)); });
    Cached(c.fogMode, mode, [&] { Device()->SetRenderState(kRsFogVertexMode, mode); });
    Cached(c.fogColour, colour, [&] { Device()->SetRenderState(kRsFogColor, colour); });
    Cached(c.fogStart, start, [&] { Device()->SetRenderState(kRsFogStart, bits(start)); });
    Cached(c.fogEnd, end, [&] { Device()->SetRenderState(kRsFogEnd, bits(end)); });
    return Cached(c.fogDensity, density, [&] { Device()->SetRenderState(kRsFogDensity, bits(density)); });
}

// Stage -1 means all samplers. Each sampler and direction has its own slot, so only those that
// differ reach the device.
int SetTextureAddressCached(int stage, uint32_t u, uint32_t v)
{
    if (stage < -1 || stage >= static_cast<int>(kMaxSamplers)) return -1;
    const int first = stage < 0 ? 0 : stage;
    const int last = stage < 0 ? static_cast<int>(kMaxSamplers) - 1 : stage;
    for (int s = first; s <= last; ++s) {
        const uint32_t su = static_cast<uint32_t>(s);
        Cached(g_frame.cache.addressU[s], u, [&] { Device()->SetSamplerState(su, kSampAddressU, u); });
        Cached(g_frame.cache.addressV[s], v, [&] { Device()->SetSamplerState(su, kSampAddressV, v); });
    }
    return 0;
}

int SetFilterModeCached(int mode)
{
    if (mode < 0 || mode > 2) return -1;
    // One cached number stands for three filters on every sampler: 0 is point, 1 is linear, 2 is
    // anisotropic when shrinking with linear mip levels. Setting one of these filters directly on
    // the device would leave the cache unaware of it.
    return Cached(g_frame.cache.filterMode, mode, [&] {
        const uint32_t mag = mode == 0 ? kTexfPoint : kTexfLinear;
        const uint32_t min = mode == 0 ? kTexfPoint : mode == 1 ? kTexfLinear : kTexfAnisotropic;
        const uint32_t mip = mode == 2 ? kTexfLinear : kTexfNone;
        for (uint32_t s = 0; s < kMaxSamplers; ++s) {
            Device()->SetSamplerState(s, kSampMagFilter, mag);
            Device()->SetSamplerState(s, kSampMinFilter, min);
            Device()->SetSamplerState(s, kSampMipFilter, mip);
        }
    });
}

int SetMaxAnisotropyCached(int value)
{
    const int clamped = value < 1 ? 1 : value;
    return Cached(g_frame.cache.maxAnisotropy, clamped, [&] {
        for (uint32_t s = 0; s < kMaxSamplers; ++s) {
            Device()->SetSamplerState(s, kSampMaxAnisotropy, static_cast<uint32_t>(clamped));
        }
    });
}

// Written out instead of using Cached because the struct is compared bytewise and the device can
// refuse it. On failure the cache keeps the old viewport, so the same request is tried again next
// time.
int SetViewportCached(const D3DViewport& viewport)
{
    RenderStateCache& c = g_frame.cache;
    if (!Device()) return -1;
    if (!c.forceReapply && std::memcmp(&c.viewport, &viewport, sizeof viewport) == 0) {
        c.statistics.avoided += 1;
        return 0;
    }
    FlushVertexBatch();
    EndSceneIfOpen();
    const D3DResult result = Device()->SetViewport(viewport);
    if (result != kD3DOk) {
        WriteLogFormat("ビューポートのセットに失敗しました ErrorCode %x", static_cast<unsigned>(result));
        return -1;
    }
    c.viewport = viewport;
    c.statistics.sent += 1;
    return 0;
}

int SetScissorCached(const D3DRect& rect)
{
    RenderStateCache& c = g_frame.cache;
    if (!Device()) return -1;
    if (!c.forceReapply && std::memcmp(&c.scissor, &rect, sizeof rect) == 0) {
        c.statistics.avoided += 1;
        return 0;
    }
    FlushVertexBatch();
    EndSceneIfOpen();
    Device()->SetScissorRect(rect);
    c.scissor = rect;
    c.statistics.sent += 1;
    return 0;
}

int SetRenderTargetCached(D3D9Surface* surface)
{
    RenderStateCache& c = g_frame.cache;
    const int result = Cached(c.renderTarget, surface, [&] { Device()->SetRenderTarget(0, surface); });
    // Direct3D 9 resets the viewport to the whole surface when a target is set. The cache follows,
    // otherwise a later request for the earlier viewport would be skipped while the device holds a
    // different one.
    if (result == 0 && surface) c.viewport = D3DViewport{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
    return result;
}

int SetFvfCached(uint32_t fvf)
{
    return Cached(g_frame.cache.fvf, fvf, [&] { Device()->SetFVF(fvf); });
}

int SetRenderStateCached(D3DRenderState state, uint32_t value)
{
    RenderStateCache& c = g_frame.cache;
    if (state >= kRsCount) return -1;
    // The complement differs from the value in every bit, so the comparison in Cached cannot
    // succeed: a first request for 0 is compared with 0xFFFFFFFF and sent.
    if (!c.renderStateKnown[state]) c.renderStates[state] = ~value;   // never seen: always send
    c.renderStateKnown[state] = true;
    return Cached(c.renderStates[state], value, [&] { Device()->SetRenderState(state, value); });
}

int SetTextureStageStateCached(D3DTextureStageState state, uint32_t value)
{
    RenderStateCache& c = g_frame.cache;
    if (state >= kTssCount) return -1;
    if (!c.stageStateKnown[state]) c.stageStates[state] = ~value;
    c.stageStateKnown[state] = true;
    return Cached(c.stageStates[state], value, [&] { Device()->SetTextureStageState(0, state, value); });
}

int SetTextureCached(D3D9Texture* texture)
{
    return Cached(g_frame.cache.texture, texture, [&] { Device()->SetTexture(0, texture); });
}

const RenderCacheStatistics& GetRenderCacheStatistics()
{
    return g_frame.cache.statistics;
}

void ResetRenderCacheStatistics()
{
    g_frame.cache.statistics = RenderCacheStatistics{};
}

// Replays the cached settings onto the device through the ordinary setters, with the comparison
// switched off. It reads from a copy because the setters write to the cache as they go.
void ReapplyDeviceState()
{
    RenderStateCache& c = g_frame.cache;
    if (!Device()) return;
    const RenderStateCache saved = c;
    c.forceReapply = true;
    SetDepthTestCached(saved.depthTest);
    SetDepthWriteCached(saved.depthWrite);
    SetDepthFuncCached(saved.depthFunc);
    SetDepthBiasCached(saved.depthBias);
    SetCullingCached(saved.culling);
    SetShadingCached(saved.shading);
    SetLightingCached(saved.lighting);
    SetSpecularCached(saved.specular);
    SetDiffuseFromVertexCached(saved.diffuseFromVertex);
    SetSpecularFromVertexCached(saved.specularFromVertex);
    SetAmbientColourCached(saved.ambient);
    SetFogCached(saved.fogEnable, saved.fogMode, saved.fogColour, saved.fogStart, saved.fogEnd, saved.fogDensity);
    for (uint32_t s = 0; s < kMaxSamplers; ++s) SetTextureAddressCached(static_cast<int>(s), saved.addressU[s], saved.addressV[s]);
    SetFilterModeCached(saved.filterMode);
    SetMaxAnisotropyCached(saved.maxAnisotropy);
    for (uint32_t s = 0; s < kRsCount; ++s) {
        // States never set through the cache are passed over and keep the device's own value.
        if (saved.renderStateKnown[s]) SetRenderStateCached(static_cast<D3DRenderState>(s), saved.renderStates[s]);
    }
    for (uint32_t s = 0; s < kTssCount; ++s) {
        if (saved.stageStateKnown[s]) SetTextureStageStateCached(static_cast<D3DTextureStageState>(s), saved.stageStates[s]);
    }
    SetViewportCached(saved.viewport);
    SetScissorCached(saved.scissor);
    c.forceReapply = false;
    c.texture = nullptr;   // a new device starts without textures
}

// Multiplies texel and vertex colour, and their alphas likewise: a vertex colour of 0xFFFFFFFF
// leaves the picture as it is, 0x80FFFFFF draws it at about half alpha. When already in force it
// costs six comparisons and no flush.
void SetStageTextureTimesDiffuse()
{
    SetTextureStageStateCached(kTssColorOp, kTopModulate);
    SetTextureStageStateCached(kTssColorArg1, kTaTexture);
    SetTextureStageStateCached(kTssColorArg2, kTaDiffuse);
    SetTextureStageStateCached(kTssAlphaOp, kTopModulate);
    SetTextureStageStateCached(kTssAlphaArg1, kTaTexture);
    SetTextureStageStateCached(kTssAlphaArg2, kTaDiffuse);
}

// Has to be called while the texture is still alive, since the flush may draw with it. Clearing
// the slot also keeps a later texture at the same address from being taken for one already set.
void ForgetCachedTexture(D3D9Texture* texture)
{
    RenderStateCache& c = g_frame.cache;
    if (!texture || c.texture != texture) return;
    FlushVertexBatch();   // queued vertices still draw with it
    c.texture = nullptr;
    if (Device()) Device()->SetTexture(0, nullptr);
}

void InitializeRenderStateCache()
{
    GraphicsDevice& g = Graphics();
    RenderStateCache& c = g_frame.cache;
    const RenderCacheStatistics statistics = c.statistics;
    // Clears flags, slots and pointers in one go, so the struct must stay plain data. The counters
    // are carried across, and the cleared known flags make the first use of each generic state
    // reach the device.
    std::memset(&c, 0, sizeof c);
    c.statistics = statistics;
    D3D9Device* device = g.device;
    // Sampler stages: clamp addressing and the point filter; the cached filter
    // mode is left invalid so the next call always reaches the device.
    for (uint32_t s = 0; s < kMaxSamplers; ++s) {
        device->SetSamplerState(s, kSampAddressU, kTaddressClamp);
        device->SetSamplerState(s, kSampAddressV, kTaddressClamp);
        device->SetSamplerState(s, kSampMagFilter, kTexfPoint);
        device->SetSamplerState(s, kSampMinFilter, kTexfPoint);
        device->SetSamplerState(s, kSampMipFilter, kTexfPoint);
        c.addressU[s] = c.addressV[s] = kTaddressClamp;
    }
    c.filterMode = -1;
    c.maxAnisotropy = 1;
    c.depthTest = 1;
    c.depthWrite = 0;
    device->SetRenderState(kRsZWriteEnable, 0);
    c.depthFunc = kCmpLessEqual;
    c.depthBias = 0;
    c.culling = 0;
    c.shading = 2;
    c.specular = 1;
    c.lighting = 1;
    c.diffuseFromVertex = 1;
    c.specularFromVertex = 1;
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    c.viewport = D3DViewport{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0.0f, 1.0f};
    c.scissor = D3DRect{0, 0, width, height};
    c.renderTarget = g.backBuffer;
    c.fvf = 0;
    // Emptied before the cached calls below, which flush on a change and would otherwise draw
    // leftover vertices.
    g_frame.batch.count = 0;
    g_frame.batch.layout = 1;
    g_frame.batch.type = kPtTriangleList;
    g_frame.batch.diffuse = 0xFFFFFFFFu;
    // 2D defaults: texture times vertex colour, no blending.
    SetRenderStateCached(kRsAlphaBlendEnable, 0);
    SetRenderStateCached(kRsAlphaTestEnable, 0);
    SetStageTextureTimesDiffuse();
    BeginSceneIfNeeded();
}

void ResetFrameState()
{
    VertexBatchState& b = g_frame.batch;
    for (BatchVertex0& v : b.layout0) v = BatchVertex0{0, 0, 0, 1.0f, 0};
    for (BatchVertex1& v : b.layout1) v = BatchVertex1{0, 0, 0, 1.0f, 0, 0, 0};
    for (BatchVertex2& v : b.layout2) v = BatchVertex2{0, 0, 0, 1.0f, 0, 0xFFFFFFFFu, 0, 0, 0, 0};
    g_frame.drawTarget = kDrawTargetBack;
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    g_frame.area = DrawArea{0, 0, width, height, false};
}

void ReleaseFrameResources()
{
    // Dropped without being drawn, so a later flush finds nothing to do.
    g_frame.batch.count = 0;
    EndSceneIfOpen();
}

// ---- Frame operations ------------------------------------------------------------------

int ClearScreen()
{
    GraphicsDevice& g = Graphics();
    if (!g.device || !g.direct3dInUse) return 0;
    // Earlier draws must land before the fill, or they would appear on top of the cleared picture
    // at the next flush.
    FlushVertexBatch();
    EndSceneIfOpen();
    g.device->ColorFill(TargetSurface(), nullptr, GetClearColour());
    if (g.depthSurface) {
        int width, height;
        GetDrawTargetSize(width, height);
        const D3DViewport whole{0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0.0f, 1.0f};
        // Clear reaches no further than the viewport, while the colour fill covers the whole
        // surface. The viewport is widened to the target for the depth clear and then returned to
        // the clip area, unless that is empty.
        SetViewportCached(whole);
        g.device->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
        const DrawArea& a = g_frame.area;
        if (!a.empty) {
            SetViewportCached(D3DViewport{static_cast<uint32_t>(a.left), static_cast<uint32_t>(a.top),
                                          static_cast<uint32_t>(a.right - a.left), static_cast<uint32_t>(a.bottom - a.top),
                                          0.0f, 1.0f});
        }
    }
    return 0;
}

// A driver may hold the frame's draws until the present; handing them over
// earlier lets it draw while the game waits for the frame's end.
int SubmitDrawing()
{
    GraphicsDevice& g = Graphics();
    if (!g.running || !g.device) return -1;
    FlushVertexBatch();
    g.device->Submit();
    return 0;
}

namespace {

// The next frames are drawn at the pixels the picture covers in the window,
// or, automatically on a software renderer, at no more than the screen's own
// pixels (its cost grows with every pixel).
void FollowWindowPixels(const PictureRect& fit, int width, int height)
{
    GraphicsDevice& g = Graphics();
    if (fit.width <= 0 || fit.height <= 0) return;
    int drawnWidth = fit.width, drawnHeight = fit.height;
    // Only the automatic setting on a software renderer is capped, and only downwards. For a 640 x
    // 480 screen shown at 1280 x 960 the frame is drawn at 640 x 480; shown at 320 x 240 it is
    // drawn at 320 x 240.
    const bool capped = GetDrawnPixels() == DrawnPixels::Automatic && g.device->IsSoftwareRenderer();
    if (capped && drawnWidth > width) {
        drawnWidth = width;
        drawnHeight = height;
    }
    // Zero means the size was never changed, so the back buffer still counts as having the
    // screen's size.
    const int nowWidth = g.drawnWidth ? g.drawnWidth : width, nowHeight = g.drawnHeight ? g.drawnHeight : height;
    const bool sameDrawn = drawnWidth == nowWidth && drawnHeight == nowHeight;
    // Runs after each successful present, so with nothing changed it must end here, without
    // resizing or logging.
    if (sameDrawn && fit.width == g.loggedFitWidth && fit.height == g.loggedFitHeight) return;
    if (!sameDrawn) {
        if (g.device->SetBackBufferPixels(static_cast<uint32_t>(drawnWidth), static_cast<uint32_t>(drawnHeight)) != kD3DOk) {
            return;   // a back-end that cannot: the present keeps scaling
        }
        g.drawnWidth = drawnWidth;
        g.drawnHeight = drawnHeight;
    }
    // Said for each size of the window's picture, drawn at other pixels or not.
    g.loggedFitWidth = fit.width;
    g.loggedFitHeight = fit.height;
    WriteLogFormat("描画サイズ %d x %d (ウインドウの画 %d x %d%s)\n", drawnWidth, drawnHeight, fit.width, fit.height,
                   capped ? "、ソフトウェア描画のため画面サイズまで" : "");
}

}  // namespace

int PresentFrame()
{
    GraphicsDevice& g = Graphics();
    if (!g.running || !g.device || IsQuitRequested()) return -1;
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    // The picture keeps its shape in whatever the window's drawable area is
    // (a window of its wanted size: the whole of it), with black bars.
    int areaWidth, areaHeight;
    PlatformGetDrawableSize(areaWidth, areaHeight);
    const PictureRect fit = FitPicture(width, height, areaWidth, areaHeight);
    const D3DRect source{0, 0, width, height};
    const D3DRect destination{fit.left, fit.top, fit.left + fit.width, fit.top + fit.height};
    // With nothing to scale or shift, or no picture area at all, null rectangles are passed, which
    // present the whole buffer to the whole window.
    const bool plain = fit.width == 0 || (fit.width == width && fit.height == height && fit.left == 0 && fit.top == 0);
    FlushVertexBatch();
    EndSceneIfOpen();
    // Screen drawing went to the sub back buffer if there is one, so it must be copied over before
    // the back buffer is shown.
    if (g.subBackBuffer && g.device->StretchRect(g.subBackBuffer, nullptr, g.backBuffer, nullptr, kTexfNone) != kD3DOk) {
        return -1;
    }
    const D3DResult presented = g.device->Present(plain ? nullptr : &source, plain ? nullptr : &destination);
    if (presented == kD3DErrDeviceLost) g.deviceLost = true;   // the pump restores it
    if (presented != kD3DOk && presented != kD3DErrDeviceLost && !g.presentFailureLogged) {
        WriteLogFormat("画面の表示に失敗しました (エラー 0x%08X)", static_cast<unsigned>(presented));
        g.presentFailureLogged = true;   // once: it would repeat every frame
    }
    // Done only after the frame has been shown, so a new size takes effect from the next one.
    if (presented == kD3DOk && GetDrawnPixels() != DrawnPixels::Screen) FollowWindowPixels(fit, width, height);
    return presented == kD3DOk ? 0 : -1;
}

// Reads the back buffer through a system-memory surface, since a render target is not directly
// readable. The result is tightly packed, top row first, four bytes a pixel; width and height are
// left alone on failure.
bool CopyScreen(std::vector<uint8_t>& bgra, int& width, int& height)
{
    GraphicsDevice& g = Graphics();
    if (!g.device || !g.backBuffer) return false;
    FlushVertexBatch();
    const uint32_t w = g.backBuffer->Width(), h = g.backBuffer->Height();
    D3D9Surface* copy = nullptr;
    if (g.device->CreateOffscreenPlainSurface(w, h, kFmtA8R8G8B8, kPoolSystemMem, &copy) != kD3DOk) return false;
    bool copied = false;
    D3DLockedRect locked{};
    if (g.device->GetRenderTargetData(g.backBuffer, copy) == kD3DOk && copy->LockRect(locked, nullptr, 0) == kD3DOk) {
        bgra.resize(static_cast<size_t>(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y) {
            // Copied row by row because the locked surface may pad its rows: 640 pixels are 2560
            // bytes, but pitch can be larger.
            std::memcpy(bgra.data() + static_cast<size_t>(y) * w * 4, static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch, w * 4);
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        copied = true;
        copy->UnlockRect();
    }
    // Reached whether or not the copy worked, so the temporary surface is released on both paths.
    copy->Release();
    return copied;
}

int SaveScreenToPng(const NativePath& path)
{
    std::vector<uint8_t> bgra;
    int width = 0, height = 0;
    if (path.empty() || !CopyScreen(bgra, width, height)) return -1;
    return SavePicturePng(path, width, height, bgra.data(), width * 4) ? 0 : -1;
}

bool SavePicturePng(const NativePath& path, int width, int height, const uint8_t* bgra, int pitch)
{
    return !path.empty() && WritePngFile(path, width, height, bgra, pitch);
}

int GetDrawTarget()
{
    return g_frame.drawTarget;
}

bool GetDrawTargetSize(int& width, int& height)
{
    int bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    // If the image is no longer a valid target the result is false, and width and height keep the
    // screen size read above.
    if (g_frame.drawTarget >= 0) return ImageTargetSurface(g_frame.drawTarget, &width, &height) != nullptr;
    return g_frame.drawTarget == kDrawTargetBack || g_frame.drawTarget == kDrawTargetFront;
}

const DrawArea& GetDrawArea()
{
    return g_frame.area;
}

const DefaultView& GetDefaultView()
{
    return g_frame.view;
}

// Switches drawing to an image or a screen and rebuilds what depends on its size. The old size is
// read before the switch, and queued vertices are flushed while the old target is still set, so
// they land where they were meant to. A refused target returns -1 with nothing changed.
int SelectDrawTarget(int screen)
{
    GraphicsDevice& g = Graphics();
    if (!g.running || !g.device) return -1;
    HoldWhileInactive();
    const bool image = screen >= 0;
    if (image ? !ImageTargetSurface(screen) : !IsScreenDrawTarget(screen)) return -1;
    int oldWidth, oldHeight;
    GetDrawTargetSize(oldWidth, oldHeight);
    FlushVertexBatch();
    EndSceneIfOpen();
    g_frame.drawTarget = image || screen == kDrawTargetFront ? screen : kDrawTargetBack;
    SetRenderTargetCached(TargetSurface());
    if (screen == kDrawTargetFront) g_frame.frontScreenTimer = GetNowMilliseconds();
    int width, height;
    GetDrawTargetSize(width, height);
    // A clip area survives a switch between targets of equal size; otherwise, or if it was empty,
    // the whole new target is used. Either way it goes through SetDrawClipArea, because setting
    // the target reset the viewport.
    if (width == oldWidth && height == oldHeight && !g_frame.area.empty) {
        const DrawArea a = g_frame.area;
        SetDrawClipArea(a.left, a.top, a.right, a.bottom);
    } else {
        SetDrawClipArea(0, 0, width, height);
    }
    ResetDefaultView(width, height);
    if (g_viewHooks.targetChanged) g_viewHooks.targetChanged(width, height);
    return 0;
}

// Accepts corners in any order and cuts them to the target: on a 640 wide target, left 700 and
// right -10 become 0 and 640. Right and bottom are exclusive, so equal edges mean an empty area.
int SetDrawClipArea(int left, int top, int right, int bottom)
{
    int width, height;
    if (!GetDrawTargetSize(width, height)) return -1;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    auto clamp = [](int v, int limit) { return v < 0 ? 0 : v > limit ? limit : v; };
    left = clamp(left, width);
    right = clamp(right, width);
    top = clamp(top, height);
    bottom = clamp(bottom, height);
    DrawArea& a = g_frame.area;
    a = DrawArea{left, top, right, bottom, left == right || top == bottom};
    // A zero-sized viewport is never sent. The empty flag alone stops drawing, in
    // FlushVertexBatch, and the device and the hook keep the previous area.
    if (a.empty || !Device()) return 0;
    if (g_viewHooks.areaChanged) g_viewHooks.areaChanged(left, top, right, bottom);
    const D3DViewport viewport{static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
                               static_cast<uint32_t>(bottom - top), 0.0f, 1.0f};
    SetViewportCached(viewport);
    SetScissorCached(D3DRect{left, top, right, bottom});
    return 0;
}

// Narrows the scissor inside the clip area without touching the viewport or the stored area. It
// lasts until ResetDrawScissor or the next non-empty SetDrawClipArea replaces it.
int SetDrawScissor(int left, int top, int right, int bottom)
{
    const DrawArea& a = g_frame.area;
    if (!Device()) return -1;
    if (a.empty) return 0;
    left = std::clamp(left, a.left, a.right);
    // Bounded below by the left edge just clamped, so the width cannot turn negative. In an area
    // from 100 to 300, a request for 50 to 400 gives 100 to 300, and 350 to 400 gives an empty 300
    // to 300.
    right = std::clamp(right, left, a.right);
    top = std::clamp(top, a.top, a.bottom);
    bottom = std::clamp(bottom, top, a.bottom);
    return SetScissorCached(D3DRect{left, top, right, bottom});
}

int ResetDrawScissor()
{
    const DrawArea& a = g_frame.area;
    if (!Device()) return -1;
    if (a.empty) return 0;
    return SetScissorCached(D3DRect{a.left, a.top, a.right, a.bottom});
}

void SetDrawViewHooks(const DrawViewHooks& hooks)
{
    g_viewHooks = hooks;
}

// Shows front-screen drawing without an explicit present, at most once per 32 ms. It has to be
// called repeatedly: at every 10 ms, the fourth call presents. The timer restarts before the
// present, so a failed one also waits for the next interval.
void ServiceFrontScreen()
{
    if (g_frame.drawTarget != kDrawTargetFront || !Graphics().running) return;
    if (ElapsedMilliseconds(g_frame.frontScreenTimer) < 32) return;
    g_frame.frontScreenTimer = GetNowMilliseconds();
    PresentFrame();
}
