// scene_bench - the game's own frame on this machine's OpenGL (Mesa llvmpipe
// here): the game's steps, then the scene and overlay drawn and presented,
// with 0, 300, 600 and 1000 medals on the table, with the detailed and the
// low-cost medal model, and the time to load every asset from the packs.
// Runs in the build folder (the generated assets) on SDL's offscreen video
// driver.
//
// The figure that counts is the wall time per frame over the whole run of
// frames (Time, real time): the driver pipelines frames, drawing one while
// the next is queued, so the time of a single frame (median_ms) understates
// what a frame costs.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/core/time_random.h"
#include "engine/app/window.h"
#include "engine/file/archive.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"
#include "engine/model/camera.h"
#include "engine/model/model.h"
#include "engine/sound/sound.h"
#include "game/shell/asset_loading.h"
#include "game/record/journal.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/show/scene.h"

namespace {

// A monotonic clock in milliseconds, for the frames' median.
double NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// n medals: two fifths on the upper stage, the rest on the front field.
void FillTable(int n)
{
    for (int i = 0; i < kMedalSlots; ++i) gameState.medalState[i] = 0;
    for (int i = 0; i < n; ++i) {
        const bool upper = i % 5 < 2;
        gameState.medalState[i] = upper ? 3 : 6;
        gameState.medalX[i] = static_cast<float>(upper ? 194 + (i * 37) % 253 : 120 + (i * 53) % 400);
        gameState.medalY[i] = upper ? -133.0f : (i % 7 == 0 ? -188.0f : -200.0f);
        gameState.medalZ[i] = static_cast<float>(upper ? 800 + (i * 29) % 180 : 530 + (i * 31) % 150);
        gameState.medalTilt[i] = 0;
        gameState.medalIsBall[i] = 0;
    }
}

void LoadAll(int medalModel)
{
    gameState.medalModelOption = medalModel;
    LoadAssets();
}

void BM_SceneFrame(benchmark::State& state)
{
    static int loadedModel = -1;
    if (loadedModel != state.range(1)) {
        ShutdownEngine();   // a fresh engine for the other medal model
        InitializeEngine();
        SelectDrawTarget(-2);
        SetWaitVSyncFlag(0);
        PrepareAssetLoading();
        LoadAll(static_cast<int>(state.range(1)));
        loadedModel = static_cast<int>(state.range(1));
    }
    const int medals = static_cast<int>(state.range(0));
    auto frame = [] {
        StepPlayingFrame();
        ClearScreen();
        DrawScene();
        EndPlayingFrame();
        EndJournalFrame();
        PresentFrame();
    };
    // A few frames first: the driver builds its programs on first use.
    FillTable(medals);
    for (int i = 0; i < 5; ++i) frame();
    FillTable(medals);
    int played = 0;
    std::vector<double> frameMs;
    const uint64_t drawsBefore = DeviceDrawCalls();
    for (auto _ : state) {
        if (++played % 20 == 0) {   // a second of play moves medals off the table: lay them out again
            state.PauseTiming();
            FillTable(medals);
            state.ResumeTiming();
        }
        const double start = NowMs();
        frame();
        frameMs.push_back(NowMs() - start);
    }
    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty()) {
        state.counters["median_ms"] = frameMs[frameMs.size() / 2];
        state.counters["draws"] = static_cast<double>(DeviceDrawCalls() - drawsBefore) / frameMs.size();
    }
    state.SetLabel(std::string(state.range(1) == 0 ? "detailed medals" : "low-cost medals") +
                   "; Time: wall time per frame over the run (median_ms: one frame's, which the driver's pipelining understates)");
}
BENCHMARK(BM_SceneFrame)->ArgsProduct({{0, 300, 600, 1000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LoadAssetsFromPacks(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ShutdownEngine();
        InitializeEngine();
        SelectDrawTarget(-2);
        SetArchiveExtension("pack");
        state.ResumeTiming();
        LoadAll(0);
    }
}
BENCHMARK(BM_LoadAssetsFromPacks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(BUILD_FOLDER) != 0) return 1;
    SetScreenMode(1024, 768, 32, 60);
    ChangeWindowMode(1);
    SetWindowTitle("scene bench");
    if (InitializeEngine() != 0) {
        std::fprintf(stderr, "scene_bench: the engine did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownEngine();
    return 0;
}
