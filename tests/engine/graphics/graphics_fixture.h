// A running engine on a 1024 x 768 offscreen back buffer, and the back
// buffer read back as 0xAARRGGBB pixels.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/app/window.h"
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/frame.h"
#include "engine/app/graphics_stack.h"
#include "engine/graphics/graphics_device.h"
#include "tests/temp_folder.h"

namespace test {

// Starts the engine in a 640 x 480 window (1024 x 768 scaled by 0.625) for each test and shuts it
// down afterwards. ReadBack fills pixels_ from the back buffer; At and Bounds read only that copy,
// so they show the state at the last ReadBack.
class GraphicsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last. The screen and window settings come
        // before InitializeEngine.
        TempFolderTest::SetUp();
        ResetWindowSettings();
        SetScreenMode(1024, 768, 32, 60);
        ChangeWindowMode(1);
        SetWindowScale(0.625);
        // The process id keeps titles distinct between test processes running together.
        title_ = "graphics test " + std::to_string(getpid());
        SetWindowTitle(title_.c_str());
        ASSERT_EQ(InitializeEngine(), 0);
        ASSERT_EQ(SelectDrawTarget(-2), 0);
    }
    void TearDown() override
    {
        ShutdownEngine();
        ResetWindowSettings();
        TempFolderTest::TearDown();
    }
    // Flushes first, since queued vertices are not yet in the back buffer.
    void ReadBack()
    {
        GraphicsDevice& g = Graphics();
        FlushVertexBatch();
        D3D9Surface* copy = nullptr;
        ASSERT_EQ(g.device->CreateOffscreenPlainSurface(1024, 768, kFmtA8R8G8B8, kPoolSystemMem, &copy), kD3DOk);
        ASSERT_EQ(g.device->GetRenderTargetData(g.backBuffer, copy), kD3DOk);
        D3DLockedRect locked{};
        copy->LockRect(locked, nullptr, 0);
        pixels_.resize(1024 * 768);
        // Copies 4096 bytes (1024 x 4) a row, dropping any padding in the pitch.
        for (int y = 0; y < 768; ++y) std::memcpy(&pixels_[y * 1024], static_cast<uint8_t*>(locked.bits) + y * locked.pitch, 4096);
        copy->UnlockRect();
        copy->Release();
    }
    // Forces alpha to 255, so comparisons depend on colour alone.
    uint32_t At(int x, int y) const { return pixels_[y * 1024 + x] | 0xFF000000u; }
    // The smallest rectangle holding every pixel that differs from `background`:
    // left, top, right, bottom (exclusive); all 0 when there is none.
    std::vector<int> Bounds(uint32_t background) const
    {
        int left = 1024, top = 768, right = 0, bottom = 0;
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 1024; ++x) {
                if (At(x, y) == (background | 0xFF000000u)) continue;
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
        }
        // Any differing pixel makes right at least 1. A single one at (5, 7) gives 5, 7, 6, 8.
        if (right == 0) return {0, 0, 0, 0};
        return {left, top, right, bottom};
    }

    std::string title_;
    std::vector<uint32_t> pixels_;
};

}  // namespace test
