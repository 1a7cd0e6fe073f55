// Tests of frame presentation, draw targets, the vertex batch and the
// render-state cache, on a running engine (offscreen video driver).
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/app/window.h"
#include "engine/graphics/graphics_device.h"
#include "tests/engine/graphics/graphics_fixture.h"

namespace {

// Draws into an offscreen back buffer and checks the result pixel by pixel, together with the
// counters and return codes of the presentation, batch and state-cache calls. A test queues
// coloured triangles, which stay in the vertex batch until something flushes it. ReadBack from the
// base class does that flush and copies the back buffer, and At then reads from the copy. A pixel
// check therefore needs a ReadBack after the last drawing call.
class FrameTest : public test::GraphicsTest {
protected:
    // Writes three vertices straight into the memory the batch hands out. The assertion leaves
    // only this helper, so a failed request ends the triangle and not the calling test.
    void QueueTriangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour)
    {
        auto* v = static_cast<BatchVertex0*>(QueueBatchVertices(0, kPtTriangleList, 3));
        ASSERT_NE(v, nullptr);
        v[0] = {x0, y0, 0, 1, colour};
        v[1] = {x1, y1, 0, 1, colour};
        v[2] = {x2, y2, 0, 1, colour};
    }
};

TEST_F(FrameTest, ClearScreenFillsTheTargetWithTheClearColour)
{
    SetBackgroundColor(10, 20, 30);
    EXPECT_EQ(ClearScreen(), 0);
    ReadBack();
    // 10, 20 and 30 are 0x0A, 0x14 and 0x1E, with the alpha byte set by At.
    EXPECT_EQ(At(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(At(1023, 767), 0xFF0A141Eu);
}

TEST_F(FrameTest, BatchedTrianglesLandOnExactPixels)
{
    ClearScreen();
    // Two triangles forming the rectangle of pixels 100..149 x 200..219, queued in one batch.
    QueueTriangle(99.5f, 199.5f, 149.5f, 199.5f, 99.5f, 219.5f, 0xFFFF0000u);
    // Direct3D 9 puts pixel centres on whole coordinates, so edges at 99.5 and 149.5 take in the
    // centres 100 to 149. The slanted edge is shared with the first triangle.
    QueueTriangle(149.5f, 199.5f, 149.5f, 219.5f, 99.5f, 219.5f, 0xFFFF0000u);
    EXPECT_EQ(QueuedBatchVertices(), 6);
    // Read before ReadBack, because the flush inside it issues the draw being counted.
    const uint64_t draws = Graphics().device->Statistics().drawCalls;
    ReadBack();
    EXPECT_EQ(Graphics().device->Statistics().drawCalls, draws + 1);   // one call for both
    // Two opposite corners inside the rectangle, then one point just beyond its left, right, top
    // and bottom edges.
    for (const auto& [x, y, red] : {std::tuple{100, 200, true}, {149, 219, true}, {99, 200, false}, {150, 210, false},
                                    {120, 199, false}, {120, 220, false}}) {
        EXPECT_EQ(At(x, y) == 0xFFFF0000u, red) << x << "," << y;
    }
}

TEST_F(FrameTest, StateCacheSendsOnlyChangesAndFlushesTheBatchFirst)
{
    ResetRenderCacheStatistics();
    // This call has to be a real change: if it were avoided too, the count below would be 3
    // instead of 2.
    SetCullingCached(1);
    const uint64_t sent = GetRenderCacheStatistics().sent;
    SetCullingCached(1);
    SetCullingCached(1);
    EXPECT_EQ(GetRenderCacheStatistics().sent, sent);
    EXPECT_EQ(GetRenderCacheStatistics().avoided, 2u);

    ClearScreen();
    QueueTriangle(9.5f, 9.5f, 29.5f, 9.5f, 9.5f, 29.5f, 0xFF00FF00u);
    EXPECT_EQ(QueuedBatchVertices(), 3);
    SetRenderStateCached(kRsAlphaBlendEnable, 0);   // unchanged: the batch waits
    EXPECT_EQ(QueuedBatchVertices(), 3);
    SetSpecularCached(0);                           // a change: the batch is drawn first
    EXPECT_EQ(QueuedBatchVertices(), 0);
    ReadBack();
    // A count of 0 would also follow from discarding the vertices; the green pixel shows they were
    // drawn.
    EXPECT_EQ(At(12, 12), 0xFF00FF00u);
}

TEST_F(FrameTest, DrawAreaClipsAndAnEmptyAreaDrawsNothing)
{
    ClearScreen();
    EXPECT_EQ(SetDrawClipArea(300, 100, 200, 50), 0);   // reversed corners are swapped
    EXPECT_EQ(GetDrawArea().left, 200);
    EXPECT_EQ(GetDrawArea().bottom, 100);
    // The slanted edge runs along x + y = 1999.5, beyond the far screen corner (1023 + 767 =
    // 1790), so the triangle covers the whole screen and only the draw area limits it.
    QueueTriangle(-0.5f, -0.5f, 2000, -0.5f, -0.5f, 2000, 0xFFFFFFFFu);
    ReadBack();
    EXPECT_EQ(At(250, 75), 0xFFFFFFFFu);
    EXPECT_EQ(At(199, 75), 0xFF000000u);
    // Right and bottom are exclusive: with bottom at 100, row 99 is the last one drawn.
    EXPECT_EQ(At(250, 100), 0xFF000000u);

    SetDrawClipArea(-50, 20, 5000, 20);   // clamped, and empty
    EXPECT_TRUE(GetDrawArea().empty);
    EXPECT_EQ(GetDrawArea().left, 0);
    EXPECT_EQ(GetDrawArea().right, 1024);
    // The full area is set again before the clear, so the clear does not run with an empty area in
    // force.
    SetDrawClipArea(0, 0, 1024, 768);
    ClearScreen();
    // Empty in width this time; the area above was empty in height.
    SetDrawClipArea(0, 0, 0, 768);
    QueueTriangle(-0.5f, -0.5f, 2000, -0.5f, -0.5f, 2000, 0xFFFFFFFFu);
    ReadBack();
    EXPECT_EQ(At(10, 10), 0xFF000000u);
}

TEST_F(FrameTest, DrawTargetsAndTheDefaultView)
{
    EXPECT_EQ(SelectDrawTarget(5), -1);
    EXPECT_EQ(SelectDrawTarget(0), -1);
    EXPECT_EQ(SelectDrawTarget(-2), 0);
    const DefaultView& view = GetDefaultView();
    EXPECT_FLOAT_EQ(view.cameraX, 512);
    EXPECT_FLOAT_EQ(view.cameraY, 384);
    // 665.1075 is 384 x the square root of 3, the distance at which a 60 degree view spans 768
    // units. The near plane is a tenth of it, the far plane 20000 more.
    EXPECT_NEAR(view.cameraZ, -665.1075f, 1e-3);
    EXPECT_NEAR(view.nearPlane, 66.51075f, 1e-4);
    EXPECT_NEAR(view.farPlane, 20665.1075f, 1e-2);
    SetDrawClipArea(10, 10, 100, 100);
    EXPECT_EQ(SelectDrawTarget(-2), 0);   // same size: the draw area stays
    EXPECT_EQ(GetDrawArea().right, 100);
}

TEST_F(FrameTest, PresentShowsTheFrameAtTheWindowScale)
{
    ClearScreen();
    QueueTriangle(-0.5f, -0.5f, 511.5f, -0.5f, -0.5f, 383.5f, 0xFF0000FFu);   // top-left triangle of the screen
    ASSERT_EQ(PresentFrame(), 0);
    int width, height;
    GetWindowClientSize(width, height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    D3D9Surface* front = nullptr;
    ASSERT_EQ(Graphics().device->CreateOffscreenPlainSurface(640, 480, kFmtA8R8G8B8, kPoolSystemMem, &front), kD3DOk);
    ASSERT_EQ(Graphics().device->GetFrontBufferData(front), kD3DOk);
    D3DLockedRect locked{};
    front->LockRect(locked, nullptr, 0);
    // Rows are stepped by the locked pitch, which may exceed 640 x 4 bytes.
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4) | 0xFF000000u;
    };
    EXPECT_EQ(pixel(20, 20), 0xFF0000FFu);
    // Window row 20 is screen row 32, where the slanted edge lies near x = 468, or about 293 in
    // the window, so 280 is still inside.
    EXPECT_EQ(pixel(280, 20), 0xFF0000FFu);     // screen x 448 shrunk by 0.625
    EXPECT_EQ(pixel(330, 20), 0xFF000000u);     // beyond 512 x 0.625 = 320
    EXPECT_EQ(pixel(600, 400), 0xFF000000u);
    front->UnlockRect();
    front->Release();
}

TEST_F(FrameTest, DepthBufferIsAPowerOfTwoSquare)
{
    // The 1024 width is already a power of two, while the 768 height goes up to 1024.
    EXPECT_EQ(Graphics().depthWidth, 1024);
    EXPECT_EQ(Graphics().depthHeight, 1024);
    EXPECT_EQ(NextPowerOfTwo(480), 512);
    EXPECT_EQ(NextPowerOfTwo(640), 1024);
    EXPECT_EQ(Graphics().formats.depth, kFmtD16);
    EXPECT_EQ(Graphics().formats.alpha32, kFmtA8R8G8B8);
    EXPECT_EQ(Graphics().formats.screen, kFmtX8R8G8B8);
}

TEST_F(FrameTest, PresentRefusesOnceTheProgramMustQuit)
{
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(FlushVertexBatch(), 0);
    // TearDown calls ShutdownEngine again after this.
    ShutdownEngine();
    EXPECT_EQ(PresentFrame(), -1);
    EXPECT_EQ(FlushVertexBatch(), -1);
    EXPECT_EQ(SelectDrawTarget(-2), -1);
}

}  // namespace
