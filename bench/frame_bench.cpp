// frame_bench - frames through the graphics stand-in on this machine's
// OpenGL (Mesa llvmpipe here): an empty frame (clear + present) and a frame
// of 2000 textured quads queued through the vertex batch, each quad setting
// its texture and blend state through the render-state cache as a 2D draw
// does. Runs on SDL's offscreen video driver unless a display is set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "engine/app/engine.h"
#include "engine/app/window.h"
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"

namespace {

// The engine is started once, before the benchmarks run, and both of them draw through the one
// device, draw target and texture set up by StartEngine. Each timed iteration is a whole frame,
// from ClearScreen to PresentFrame, so time per iteration is time per frame. The texture pointer
// is filled by StartEngine, bound by the quad benchmark and released by main while the engine is
// still up.
D3D9Texture* g_texture = nullptr;

bool StartEngine()
{
    // The last argument 0 keeps a value already in the environment, so a caller can pick another
    // driver. Both variables have to be set before InitializeEngine for SDL to see them.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetScreenMode(1024, 768, 32, 60);
    ChangeWindowMode(1);
    SetWindowTitle("frame bench");
    if (InitializeEngine() != 0 || SelectDrawTarget(-2) != 0) return false;
    SetWaitVSyncFlag(0);
    if (Graphics().device->CreateTexture(32, 32, 1, 0, kFmtA8R8G8B8, kPoolManaged, &g_texture) != kD3DOk) return false;
    D3DLockedRect locked{};
    g_texture->LockRect(0, locked, nullptr, 0);
    // The product wraps as unsigned and the mask keeps its low 24 bits, so the XOR varies the
    // colour and leaves alpha at 0x80, half transparent. Texel 0 is 0x80FFFFFF and texel 1 is
    // 0x80C8864E.
    for (int i = 0; i < 32 * 32; ++i) static_cast<uint32_t*>(locked.bits)[i] = 0x80FFFFFFu ^ (i * 2654435761u & 0xFFFFFF);
    g_texture->UnlockRect(0);
    return true;
}

void BM_EmptyFrame(benchmark::State& state)
{
    for (auto _ : state) {
        ClearScreen();
        PresentFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoThousandQuads(benchmark::State& state)
{
    ResetRenderCacheStatistics();
    // DeviceDrawCalls is read before and after the loop and subtracted, so draws made earlier in
    // the process are not counted.
    const uint64_t drawsBefore = DeviceDrawCalls();
    for (auto _ : state) {
        ClearScreen();
        for (int q = 0; q < 2000; ++q) {
            SetTextureCached(g_texture);
            SetRenderStateCached(kRsAlphaBlendEnable, 1);
            SetRenderStateCached(kRsSrcBlend, kBlendSrcAlpha);
            SetRenderStateCached(kRsDestBlend, kBlendInvSrcAlpha);
            // The moduli are 1024 - 32 and 768 - 32, which keeps each quad on the screen; quad 27
            // lands at 6.5, 694.5. The half pixel lines texels up with pixel centres under
            // Direct3D 9 rules.
            const float x = static_cast<float>((q * 37) % 992) - 0.5f;
            const float y = static_cast<float>((q * 53) % 736) - 0.5f;
            auto* v = static_cast<BatchVertex1*>(QueueBatchVertices(1, kPtTriangleList, 6));
            // A triangle list shares no corners, so the two on the diagonal are written twice:
            // v[3] repeats v[1] and v[5] repeats v[2].
            v[0] = {x, y, 0, 1, 0xFFFFFFFFu, 0, 0};
            v[1] = {x + 32, y, 0, 1, 0xFFFFFFFFu, 1, 0};
            v[2] = {x, y + 32, 0, 1, 0xFFFFFFFFu, 0, 1};
            v[3] = {x + 32, y, 0, 1, 0xFFFFFFFFu, 1, 0};
            v[4] = {x + 32, y + 32, 0, 1, 0xFFFFFFFFu, 1, 1};
            v[5] = {x, y + 32, 0, 1, 0xFFFFFFFFu, 0, 1};
        }
        PresentFrame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draw_calls_per_frame"] = (DeviceDrawCalls() - drawsBefore) / frames;
    state.counters["cache_avoided_per_frame"] = GetRenderCacheStatistics().avoided / frames;
    state.counters["cache_sent_per_frame"] = GetRenderCacheStatistics().sent / frames;
}
BENCHMARK(BM_TwoThousandQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!StartEngine()) {
        std::fprintf(stderr, "frame_bench: the engine did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_texture->Release();
    ShutdownEngine();
    return 0;
}
