// image_bench - pictures and text through the engine on this machine's
// OpenGL (Mesa llvmpipe here): loading a 1024 x 768 PNG and JPEG into an
// image handle, the PNG decode beside libpng's own plain read of the same
// file, and frames of 1000 small images and of 1000 glyphs. Runs on SDL's
// offscreen video driver unless a display is set.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/app/window.h"
#include "engine/graphics/draw2d.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "tests/engine/graphics/picture_files.h"

namespace {

// Prepare writes its test pictures into this folder, starts the engine and loads the small image;
// the benchmarks then read those files or draw with that engine. The load benchmarks go through an
// image handle, while the decode ones stop at a BaseImage, so comparing them separates decoding
// from the rest of a load. The frame benchmarks time a whole frame from ClearScreen to
// PresentFrame. Main shuts the engine down before it removes the folder. The process id in the
// name keeps runs at the same time apart.
const std::string kFolder = "/tmp/vaduvadoz-image-bench-" + std::to_string(getpid());
// Loaded once by Prepare and kept for the whole run, so BM_FrameOf1000Images times drawing without
// any loading.
Handle g_small = kInvalidHandle;

// A photograph-like picture: smooth gradients with fine noise.
std::vector<uint8_t> Picture(int width, int height, int channels)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height * channels);
    // The fixed seed gives the same pixels on every run, so file sizes and decode work stay
    // comparable.
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Takes bits 16 to 19, since the low bits of such a generator repeat quickly, and
            // shifts 0..15 to -8..7. The first step gives noise 3554416254, whose four bits are
            // 12, so n is 4 and the first pixel is 132, 232, 132. One n serves all three colours,
            // which makes the noise grey.
            const int n = static_cast<int>((noise >> 16) & 15) - 8;
            const double r = 128 + 100 * std::sin(x * 0.01) + n, g = 128 + 100 * std::cos(y * 0.013) + n;
            const double b = 128 + 90 * std::sin((x + y) * 0.007) + n;
            // Alpha falls by one per step right or down and starts again at 255 after 256 steps.
            // In the 16 x 16 image x + y reaches only 30, so its alpha runs from 255 to 225.
            const double values[4] = {r, g, b, 255.0 - (x + y) % 256};
            for (int c = 0; c < channels; ++c) pixels.push_back(static_cast<uint8_t>(std::clamp(values[c], 0.0, 255.0)));
        }
    }
    return pixels;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is closed when the function returns, so the file is complete before anything
    // reads it back.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Prepare()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::system(("mkdir -p " + kFolder).c_str());
    test::PngSpec png;
    png.width = 1024, png.height = 768;
    png.pixels = Picture(1024, 768, 3);
    WriteFile(kFolder + "/picture.png", test::EncodePng(png));
    WriteFile(kFolder + "/picture.jpg", test::EncodeJpeg(1024, 768, 3, Picture(1024, 768, 3)));
    test::PngSpec small;
    // The colour type has to agree with the four channels asked of Picture below, because the
    // encoder is handed bare bytes.
    small.width = 16, small.height = 16, small.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    small.pixels = Picture(16, 16, 4);
    WriteFile(kFolder + "/small.png", test::EncodePng(small));
    SetScreenMode(1024, 768, 32, 60);
    ChangeWindowMode(1);
    SetWindowTitle("image bench");
    if (InitializeEngine() != 0 || SelectDrawTarget(-2) != 0) return false;
    // Waiting for the display would put its refresh interval into the frame times.
    SetWaitVSyncFlag(0);
    g_small = LoadImageFile((kFolder + "/small.png").c_str(), 0);
    return g_small != kInvalidHandle;
}

void LoadAndDelete(benchmark::State& state, const char* name)
{
    const std::string path = kFolder + "/" + name;
    for (auto _ : state) {
        const Handle image = LoadImageFile(path.c_str(), 0);
        if (image == kInvalidHandle) state.SkipWithError("load failed");
        // Deleting inside the loop keeps handles from piling up over the iterations; the reported
        // time therefore covers a load and a delete together.
        DeleteImage(image);
    }
}

void BM_LoadImagePng(benchmark::State& state) { LoadAndDelete(state, "picture.png"); }
BENCHMARK(BM_LoadImagePng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadImageJpeg(benchmark::State& state) { LoadAndDelete(state, "picture.jpg"); }
BENCHMARK(BM_LoadImageJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePng(benchmark::State& state)
{
    const std::string path = kFolder + "/picture.png";
    for (auto _ : state) {
        // A fresh zeroed BaseImage for each pass, released at its end, so no pass starts with the
        // previous one's pixels.
        BaseImage image{};
        if (ReadBaseImage(path.c_str(), image) != 0) state.SkipWithError("decode failed");
        ReleaseBaseImage(image);
    }
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

// libpng on its own: stdio, the same transformations, rows into one block.
void BM_LibpngPlainRead(benchmark::State& state)
{
    const std::string path = kFolder + "/picture.png";
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_strip_16(png);
        png_set_bgr(png);
        // Has to come after the transformations are set and before the row size is asked for,
        // since png_get_rowbytes reports the transformed layout only after this call. With 3 bytes
        // a pixel the pitch is 1024 * 3 = 3072.
        png_read_update_info(png, info);
        const size_t pitch = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        // Allocated, zero-filled and freed in each iteration, so the cost of the memory is part of
        // the measured time.
        std::vector<uint8_t> pixels(pitch * height);
        std::vector<png_bytep> rows(height);
        // png_read_image writes through a table of row pointers; pointing them one pitch apart
        // puts the picture into the single block.
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + pitch * y;
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        // Tells the compiler that the pixels are used, so it cannot drop the work that produced
        // them.
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibpngPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeJpeg(benchmark::State& state)
{
    const std::string path = kFolder + "/picture.jpg";
    for (auto _ : state) {
        BaseImage image{};
        if (ReadBaseImage(path.c_str(), image) != 0) state.SkipWithError("decode failed");
        ReleaseBaseImage(image);
    }
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameOf1000Images(benchmark::State& state)
{
    const uint64_t drawsBefore = DeviceDrawCalls();
    for (auto _ : state) {
        ClearScreen();
        // The moduli are 1024 - 16 and 768 - 16, so each image lies wholly on the screen. Image 28
        // goes to x = 1036 % 1008 = 28 and y = 1484 % 752 = 732.
        for (int i = 0; i < 1000; ++i) DrawImage((i * 37) % 1008, (i * 53) % 752, g_small, 1);
        PresentFrame();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls_per_frame"] = (DeviceDrawCalls() - drawsBefore) / frames;
}
BENCHMARK(BM_FrameOf1000Images)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameOf1000Glyphs(benchmark::State& state)
{
    // Set once before the loop, so remaking the font stays out of the timing, unlike in
    // BM_FrameWithFourFontSizes.
    SetDefaultFontSize(15);
    const char* line = "CREDIT 12345 WIN 678 ストック5 メダル投入口 ジャックポット";   // 40 characters
    for (auto _ : state) {
        ClearScreen();
        // Lines stand 28 pixels apart; the last starts at y = 10 + 24 * 28 = 682, still on the
        // 768-pixel screen.
        for (int i = 0; i < 25; ++i) DrawTextAt(10, 10 + i * 28, line, MakeColor(255, 255, 255), 0);
        PresentFrame();
    }
}
BENCHMARK(BM_FrameOf1000Glyphs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's own text pattern: four default-size changes a frame, each
// remaking the default font and its cache.
void BM_FrameWithFourFontSizes(benchmark::State& state)
{
    for (auto _ : state) {
        ClearScreen();
        // Each frame ends at size 50 and the next begins at 15, so all four calls are real changes
        // from the second frame on. The lines land at y = 150, 250, 350 and 500, and each reads
        // 12枚×5×3倍＝180WIN.
        for (const int size : {15, 25, 35, 50}) {
            SetDefaultFontSize(size);
            DrawTextFormat(100, size * 10, MakeColor(255, 255, 0), "%d枚×5×%d倍＝%dWIN", 12, 3, 180);
        }
        PresentFrame();
    }
}
BENCHMARK(BM_FrameWithFourFontSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Prepare()) {
        std::fprintf(stderr, "image_bench: the engine did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownEngine();
    std::system(("rm -rf " + kFolder).c_str());
    return 0;
}
