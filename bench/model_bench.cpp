// model_bench - models through the engine on this machine's OpenGL (Mesa
// llvmpipe here): loading a 20,000-triangle text model, a frame drawing it,
// and a frame drawing one small model (a medal-sized disc) 1000 times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/app/engine.h"
#include "engine/app/window.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/model/camera.h"
#include "engine/model/model.h"

namespace {

// Prepare generates two model files as text in this folder, starts the engine and loads each file
// once. The frame benchmarks share those two handles and place a model before drawing it, while
// the load benchmark reads the sphere's file again into a handle of its own. The generators write
// vertex and face counts as fixed numbers, so a change to a loop bound has to be carried into the
// text beside it.
const std::string kFolder = "/tmp/vaduvadoz-model-bench-" + std::to_string(getpid());
Handle g_sphere = kInvalidHandle, g_disc = kInvalidHandle;

std::string Header()
{
    // Defines a single material, which the faces of both models refer to by index as M(0).
    return "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial 1 {\r\n"
           "\t\"gold\" col(1.000 0.800 0.200 1.000) dif(0.800) amb(0.500) emi(0.100) spc(0.600) power(20.00)\r\n}\r\n";
}

// A sphere of 100 x 100 quads: 20,000 triangles.
std::string Sphere()
{
    // 10201 is 101 * 101: each direction needs one more line of vertices than it has quads.
    std::string text = Header() + "Object \"sphere\" {\r\n\tdepth 0\r\n\tfacet 59.5\r\n\tvertex 10201 {\r\n";
    for (int i = 0; i <= 100; ++i) {
        for (int j = 0; j <= 100; ++j) {
            // a runs from pole to pole and b once around. Columns 0 and 100 fall on the same
            // points; the repeat lets the face loop step to j + 1 without wrapping. Row 50, column
            // 0 is the point 100, 0, 0.
            const double a = M_PI * i / 100, b = 2 * M_PI * j / 100;
            char line[96];
            std::snprintf(line, sizeof line, "\t\t%.4f %.4f %.4f\r\n", 100 * std::sin(a) * std::cos(b), 100 * std::cos(a), 100 * std::sin(a) * std::sin(b));
            text += line;
        }
    }
    text += "\t}\r\n\tface 10000 {\r\n";
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            // A row holds 101 vertices, so v + 101 is the vertex one row further on. For i = 1, j
            // = 2 the face is V(103 104 205 204); the last quad reaches index 10200, the last
            // vertex.
            const int v = i * 101 + j;
            text += "\t\t4 V(" + std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(v + 102) + " " + std::to_string(v + 101) + ") M(0)\r\n";
        }
    }
    return text + "\t}\r\n}\r\nEof\r\n";
}

// A disc of 32 segments with two faces and a rim: 128 triangles.
std::string Disc()
{
    std::string text = Header() + "Object \"disc\" {\r\n\tdepth 0\r\n\tfacet 59.5\r\n\tvertex 66 {\r\n";
    // Vertices 0 and 1 are the centres of the two faces; the rims follow as 2..33 at height 2 and
    // 34..65 at height -2.
    text += "\t\t0 2 0\r\n\t\t0 -2 0\r\n";
    for (int k = 0; k < 64; ++k) {
        // The remainder gives both rims the same 32 angles, so vertex a + 32 lies straight below
        // vertex a.
        const double a = 2 * M_PI * (k % 32) / 32;
        char line[96];
        std::snprintf(line, sizeof line, "\t\t%.4f %d %.4f\r\n", 15 * std::cos(a), k < 32 ? 2 : -2, 15 * std::sin(a));
        text += line;
    }
    text += "\t}\r\n\tface 96 {\r\n";
    for (int k = 0; k < 32; ++k) {
        // The remainder closes the ring: for k = 31, a is 33 and b is 2, giving V(0 2 33), V(1 65
        // 34) and V(33 2 34 65). The two caps list a and b in opposite orders so that they face
        // opposite ways.
        const int a = 2 + k, b = 2 + (k + 1) % 32;
        text += "\t\t3 V(0 " + std::to_string(b) + " " + std::to_string(a) + ") M(0)\r\n";
        text += "\t\t3 V(1 " + std::to_string(a + 32) + " " + std::to_string(b + 32) + ") M(0)\r\n";
        text += "\t\t4 V(" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 32) + " " + std::to_string(a + 32) + ") M(0)\r\n";
    }
    return text + "\t}\r\n}\r\nEof\r\n";
}

bool Prepare()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::system(("mkdir -p " + kFolder).c_str());
    // The unnamed stream is closed at the end of the statement, so the file is complete before
    // LoadModel opens it.
    std::ofstream(kFolder + "/sphere.mqo", std::ios::binary) << Sphere();
    std::ofstream(kFolder + "/disc.mqo", std::ios::binary) << Disc();
    SetScreenMode(1024, 768, 32, 60);
    ChangeWindowMode(1);
    SetWindowTitle("model bench");
    if (InitializeEngine() != 0 || SelectDrawTarget(-2) != 0) return false;
    SetWaitVSyncFlag(0);
    g_sphere = LoadModel((kFolder + "/sphere.mqo").c_str());
    g_disc = LoadModel((kFolder + "/disc.mqo").c_str());
    return g_sphere != kInvalidHandle && g_disc != kInvalidHandle;
}

void BM_LoadSphereModel(benchmark::State& state)
{
    const std::string path = kFolder + "/sphere.mqo";
    for (auto _ : state) {
        const Handle model = LoadModel(path.c_str());
        if (model == kInvalidHandle) state.SkipWithError("load failed");
        // Part of the timed work; without it each iteration would leave another sphere loaded.
        DeleteModel(model);
    }
}
BENCHMARK(BM_LoadSphereModel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWithTheSphere(benchmark::State& state)
{
    SetModelPosition(g_sphere, Vector3{512, 384, 0});
    for (auto _ : state) {
        ClearScreen();
        DrawModel(g_sphere);
        PresentFrame();
    }
}
BENCHMARK(BM_FrameWithTheSphere)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameWith1000Discs(benchmark::State& state)
{
    const uint64_t drawsBefore = DeviceDrawCalls();
    for (auto _ : state) {
        ClearScreen();
        for (int i = 0; i < 1000; ++i) {
            // Lays the discs out in 40 columns and 25 rows, from 40, 40 to 976, 712 for disc 999.
            // All of them are one model, so its position and rotation must be set anew before each
            // DrawModel.
            SetModelPosition(g_disc, Vector3{static_cast<float>(40 + (i % 40) * 24), static_cast<float>(40 + (i / 40) * 28), 0});
            SetModelRotation(g_disc, Vector3{0.6f, 0.01f * i, 0});
            DrawModel(g_disc);
        }
        PresentFrame();
    }
    state.counters["draw_calls_per_frame"] = (DeviceDrawCalls() - drawsBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWith1000Discs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Prepare()) {
        std::fprintf(stderr, "model_bench: the engine did not start or a model did not load\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownEngine();
    std::system(("rm -rf " + kFolder).c_str());
    return 0;
}
