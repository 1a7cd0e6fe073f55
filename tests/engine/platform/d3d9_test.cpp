// Render tests of the Direct3D-9-shaped device: each convention the engine
// relies on is drawn offscreen and read back pixel by pixel.
#include "engine/platform/d3d9/d3d9_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/window/platform_window.h"

namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

struct ScreenVertex {   // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
struct WorldVertex {    // XYZ | DIFFUSE
    float x, y, z;
    uint32_t diffuse;
};

class D3D9Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(PlatformVideoStart(error)) << error;
        ASSERT_TRUE(PlatformCreateWindow("d3d9 test", 0, 0, kWidth, kHeight, false, false, error)) << error;
        direct3d_ = D3D9Object::Create();
        ASSERT_NE(direct3d_, nullptr);
        ASSERT_EQ(MakeDevice(0), kD3DOk);
        device_->SetRenderState(kRsLighting, 0);
        device_->SetRenderState(kRsCullMode, kCullNone);
        device_->SetRenderState(kRsZEnable, 0);
        device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    }
    void TearDown() override
    {
        if (readback_) readback_->Release();
        delete device_;
        if (direct3d_) direct3d_->Release();
        PlatformVideoStop();
    }

    // The device (made anew: the one before goes) with a back buffer of
    // that many samples per pixel, and the surface it is read back into.
    D3DResult MakeDevice(uint32_t samples)
    {
        if (readback_) readback_->Release();
        readback_ = nullptr;
        delete device_;
        device_ = nullptr;
        D3DPresentParameters parameters{};
        parameters.backBufferWidth = kWidth;
        parameters.backBufferHeight = kHeight;
        parameters.backBufferFormat = kFmtX8R8G8B8;
        parameters.windowed = 1;
        parameters.presentationInterval = kPresentIntervalImmediate;
        parameters.multiSampleType = samples;
        const D3DResult made = direct3d_->CreateDevice(0, PlatformNativeWindow(), 0x20, parameters, &device_);
        if (made != kD3DOk) return made;
        device_->GetBackBuffer(&back_);
        return device_->CreateOffscreenPlainSurface(kWidth, kHeight, kFmtA8R8G8B8, kPoolSystemMem, &readback_);
    }

    // The back buffer, read back: pixels_[y * width + x] as ARGB.
    void ReadBack()
    {
        ASSERT_EQ(device_->GetRenderTargetData(back_, readback_), kD3DOk);
        D3DLockedRect locked{};
        ASSERT_EQ(readback_->LockRect(locked, nullptr, 0), kD3DOk);
        pixels_.resize(kWidth * kHeight);
        for (uint32_t y = 0; y < kHeight; ++y) {
            std::memcpy(&pixels_[y * kWidth], static_cast<uint8_t*>(locked.bits) + y * locked.pitch, kWidth * 4);
        }
        readback_->UnlockRect();
    }
    uint32_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * kWidth + x] | 0xFF000000u; }

    // A screen-space rectangle as two clockwise triangles.
    void DrawRect(float left, float top, float right, float bottom, uint32_t colour, float z = 0.0f,
                  float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1)
    {
        const ScreenVertex v[6] = {
            {left, top, z, 1, colour, u0, v0},     {right, top, z, 1, colour, u1, v0},
            {left, bottom, z, 1, colour, u0, v1},  {right, top, z, 1, colour, u1, v0},
            {right, bottom, z, 1, colour, u1, v1}, {left, bottom, z, 1, colour, u0, v1},
        };
        device_->SetFVF(0x144);
        ASSERT_EQ(device_->DrawPrimitiveUP(kPtTriangleList, 2, v, sizeof(ScreenVertex)), kD3DOk);
    }
    // Counts the pixels of a colour inside and outside a rectangle.
    void ExpectFilled(int left, int top, int right, int bottom, uint32_t inside, uint32_t outside)
    {
        int wrongIn = 0, wrongOut = 0;
        for (int y = 0; y < static_cast<int>(kHeight); ++y) {
            for (int x = 0; x < static_cast<int>(kWidth); ++x) {
                const bool in = x >= left && x < right && y >= top && y < bottom;
                if (in && At(x, y) != inside) ++wrongIn;
                if (!in && At(x, y) != outside) ++wrongOut;
            }
        }
        EXPECT_EQ(wrongIn, 0) << "pixels inside that are not " << std::hex << inside;
        EXPECT_EQ(wrongOut, 0) << "pixels outside that are not " << std::hex << outside;
    }

    D3D9Object* direct3d_ = nullptr;
    D3D9Device* device_ = nullptr;
    D3D9Surface* back_ = nullptr;
    D3D9Surface* readback_ = nullptr;
    std::vector<uint32_t> pixels_;
};

TEST_F(D3D9Test, ClearAndColorFillPaintWholeSurfacesAndRectangles)
{
    device_->Clear(0, nullptr, kClearTarget, 0xFF123456u, 1.0f, 0);
    ReadBack();
    ExpectFilled(0, 0, kWidth, kHeight, 0xFF123456u, 0);
    const D3DRect rect{5, 7, 50, 20};
    ASSERT_EQ(device_->ColorFill(back_, &rect, kGreen), kD3DOk);
    ReadBack();
    ExpectFilled(5, 7, 50, 20, kGreen, 0xFF123456u);
}

TEST_F(D3D9Test, PixelCentresLieOnIntegers)
{
    // Edges half a pixel before the centres: exactly pixels 10..19 x 30..39.
    DrawRect(9.5f, 29.5f, 19.5f, 39.5f, kRed);
    ReadBack();
    ExpectFilled(10, 30, 20, 40, kRed, kBlack);
}

TEST_F(D3D9Test, TexelCentresLandOnPixelCentres)
{
    D3D9Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &texture), kD3DOk);
    D3DLockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), kD3DOk);
    for (int y = 0; y < 4; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
        for (int x = 0; x < 4; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>((x * 60) << 16 | (y * 60) << 8 | 0x80);
    }
    ASSERT_EQ(texture->UnlockRect(0), kD3DOk);
    device_->SetTexture(0, texture);
    for (const uint32_t filter : {kTexfPoint, kTexfLinear}) {
        device_->SetSamplerState(0, kSampMagFilter, filter);
        device_->SetSamplerState(0, kSampMinFilter, filter);
        device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        DrawRect(99.5f, 49.5f, 103.5f, 53.5f, 0xFFFFFFFFu);
        ReadBack();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(At(100 + x, 50 + y), 0xFF000000u | static_cast<uint32_t>((x * 60) << 16 | (y * 60) << 8 | 0x80))
                    << "texel " << x << "," << y << " filter " << filter;
            }
        }
        EXPECT_EQ(At(99, 50), kBlack);
        EXPECT_EQ(At(104, 53), kBlack);
    }
    device_->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(D3D9Test, CullingRemovesFacesAsDirect3DWindsThem)
{
    // Clockwise on screen: (20,20) -> (60,20) -> (20,60); counter-clockwise: the reverse.
    const ScreenVertex clockwise[3] = {{20, 20, 0, 1, kRed, 0, 0}, {60, 20, 0, 1, kRed, 0, 0}, {20, 60, 0, 1, kRed, 0, 0}};
    const ScreenVertex counter[3] = {{120, 20, 0, 1, kBlue, 0, 0}, {120, 60, 0, 1, kBlue, 0, 0}, {160, 20, 0, 1, kBlue, 0, 0}};
    struct Case {
        uint32_t cull;
        bool clockwiseShown;
        bool counterShown;
    };
    const Case cases[] = {{kCullNone, true, true}, {kCullCcw, true, false}, {kCullCw, false, true}};
    device_->SetFVF(0x144);
    for (const Case& c : cases) {
        device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        device_->SetRenderState(kRsCullMode, c.cull);
        device_->SetRenderState(kRsColorVertex, 1);
        device_->DrawPrimitiveUP(kPtTriangleList, 1, clockwise, sizeof(ScreenVertex));
        device_->DrawPrimitiveUP(kPtTriangleList, 1, counter, sizeof(ScreenVertex));
        ReadBack();
        EXPECT_EQ(At(25, 25) == kRed, c.clockwiseShown) << "cull " << c.cull;
        EXPECT_EQ(At(125, 25) == kBlue, c.counterShown) << "cull " << c.cull;
    }
}

TEST_F(D3D9Test, ScissorAndViewportLimitDrawing)
{
    device_->SetRenderState(kRsScissorTestEnable, 1);
    device_->SetScissorRect(D3DRect{20, 10, 40, 30});
    DrawRect(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, kGreen);
    ReadBack();
    ExpectFilled(20, 10, 40, 30, kGreen, kBlack);

    // A transformed triangle pair covering the whole clip square fills the viewport only.
    device_->SetRenderState(kRsScissorTestEnable, 0);
    device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    device_->SetViewport(D3DViewport{100, 40, 64, 32, 0.0f, 1.0f});
    const WorldVertex quad[6] = {{-1, 1, 0.5f, kBlue}, {1, 1, 0.5f, kBlue}, {-1, -1, 0.5f, kBlue},
                                 {1, 1, 0.5f, kBlue},  {1, -1, 0.5f, kBlue}, {-1, -1, 0.5f, kBlue}};
    device_->SetFVF(0x42);
    device_->DrawPrimitiveUP(kPtTriangleList, 2, quad, sizeof(WorldVertex));
    ReadBack();
    ExpectFilled(100, 40, 164, 72, kBlue, kBlack);
}

// A left-handed perspective projection with row vectors, as Direct3D builds it.
D3DMatrix PerspectiveFovLh(float fovY, float aspect, float zn, float zf)
{
    const float yScale = 1.0f / std::tan(fovY / 2);
    D3DMatrix m{};
    m.m[0][0] = yScale / aspect;
    m.m[1][1] = yScale;
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

TEST_F(D3D9Test, RowVectorMatricesLeftHandedAndClipDepthZeroToOne)
{
    const float aspect = static_cast<float>(kWidth) / kHeight;
    device_->SetTransform(kTsProjection, PerspectiveFovLh(1.0471976f, aspect, 1.0f, 100.0f));
    D3DMatrix world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1;
    world.m[3][0] = 2.0f;   // translation lives in the fourth row: row vectors
    device_->SetTransform(kTsWorld, world);
    // A small square at depth 10, centred on x = 0 before the world move of +2.
    const WorldVertex square[6] = {{-0.5f, 0.5f, 10, kRed}, {0.5f, 0.5f, 10, kRed}, {-0.5f, -0.5f, 10, kRed},
                                   {0.5f, 0.5f, 10, kRed},  {0.5f, -0.5f, 10, kRed}, {-0.5f, -0.5f, 10, kRed}};
    device_->SetFVF(0x42);
    device_->DrawPrimitiveUP(kPtTriangleList, 2, square, sizeof(WorldVertex));
    ReadBack();
    // Centre x 2 at depth 10: ndc x = 2 * yScale / aspect / 10; +x is to the right, +y up.
    const float yScale = 1.0f / std::tan(1.0471976f / 2);
    const float ndcX = 2.0f * yScale / aspect / 10.0f;
    const int centreX = static_cast<int>((ndcX + 1) / 2 * kWidth);
    EXPECT_EQ(At(centreX, kHeight / 2), kRed);
    EXPECT_EQ(At(kWidth / 2 - 20, kHeight / 2), kBlack);   // moved right, not left
    // The square's top edge (y = +0.5) lies above the centre line: +y is up.
    const int topRow = static_cast<int>((1 - 0.5f * yScale / 10.0f) / 2 * kHeight);
    EXPECT_EQ(At(centreX, topRow + 1), kRed);
    EXPECT_EQ(At(centreX, topRow - 2), kBlack);

    // Depth: clip z runs 0 .. 1; beyond the far plane nothing is drawn.
    device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    const WorldVertex far[6] = {{-1, 1, 150, kGreen}, {1, 1, 150, kGreen}, {-1, -1, 150, kGreen},
                                {1, 1, 150, kGreen},  {1, -1, 150, kGreen}, {-1, -1, 150, kGreen}};
    device_->DrawPrimitiveUP(kPtTriangleList, 2, far, sizeof(WorldVertex));
    ReadBack();
    EXPECT_EQ(At(centreX, kHeight / 2), kBlack);
}

// Indexed triangle lists of world vertices are held and their back faces
// culled before the driver sees them: under a moved and turned camera, every
// cull mode must leave the same pixels as the driver's own culling of the
// same triangles drawn one by one.
TEST_F(D3D9Test, HeldTrianglesAreCulledAsTheDriverCullsThem)
{
    const float aspect = static_cast<float>(kWidth) / kHeight;
    device_->SetTransform(kTsProjection, PerspectiveFovLh(1.0471976f, aspect, 1.0f, 100.0f));
    // A camera at (3, 4, -6) turned 20 degrees about y and 25 about x: rows of R, then -eye R.
    const float cy = std::cos(0.35f), sy = std::sin(0.35f), cx = std::cos(0.44f), sx = std::sin(0.44f);
    const float r[3][3] = {{cy, sy * sx, sy * cx}, {0, cx, -sx}, {-sy, cy * sx, cy * cx}};
    const float eye[3] = {3, 4, -6};
    D3DMatrix view{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) view.m[i][j] = r[i][j];
    }
    for (int j = 0; j < 3; ++j) view.m[3][j] = -(eye[0] * r[0][j] + eye[1] * r[1][j] + eye[2] * r[2][j]);
    view.m[3][3] = 1;
    device_->SetTransform(kTsView, view);
    // A ring of small triangles around a point ahead of the camera, facing every way.
    std::vector<WorldVertex> triangles;
    for (int k = 0; k < 24; ++k) {
        const float a = k * 0.2618f, cxk = 3 + 2.5f * std::cos(a), czk = 2 + 2.5f * std::sin(a);
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(40 + k * 9) << 16 | static_cast<uint32_t>(200 - k * 7);
        const WorldVertex t[3] = {{cxk, 2.5f, czk, colour}, {cxk + 0.6f * std::sin(a), 2.5f + 0.5f * (k % 3 - 1), czk - 0.6f * std::cos(a), colour},
                                  {cxk, 3.1f, czk + 0.2f * (k % 2), colour}};
        if (k % 2) triangles.insert(triangles.end(), {t[0], t[2], t[1]});
        else triangles.insert(triangles.end(), {t[0], t[1], t[2]});
    }
    std::vector<uint16_t> indices(triangles.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint16_t>(i);
    device_->SetFVF(0x42);
    device_->SetRenderState(kRsColorVertex, 1);
    for (const uint32_t cull : {kCullNone, kCullCcw, kCullCw}) {
        device_->SetRenderState(kRsCullMode, cull);
        device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        for (size_t t = 0; t < triangles.size(); t += 3) device_->DrawPrimitiveUP(kPtTriangleList, 1, &triangles[t], sizeof(WorldVertex));
        ReadBack();
        const std::vector<uint32_t> oneByOne = pixels_;
        device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        device_->DrawIndexedPrimitiveUP(kPtTriangleList, 0, static_cast<uint32_t>(triangles.size()),
                                        static_cast<uint32_t>(triangles.size() / 3), indices.data(), triangles.data(),
                                        sizeof(WorldVertex));
        ReadBack();
        EXPECT_TRUE(pixels_ == oneByOne) << "cull " << cull;
        const size_t lit = static_cast<size_t>(std::count_if(pixels_.begin(), pixels_.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
        EXPECT_GT(lit, 0u) << "cull " << cull;
    }
}

TEST_F(D3D9Test, DepthTestKeepsTheNearerSurfaceWhateverTheOrder)
{
    D3D9Surface* depth = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(256, 256, kFmtD16, 0, 0, true, &depth), kD3DOk);   // larger than the target
    device_->SetDepthStencilSurface(depth);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 1);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0);
    DrawRect(9.5f, 9.5f, 59.5f, 59.5f, kRed, 0.25f);
    DrawRect(29.5f, 29.5f, 79.5f, 79.5f, kBlue, 0.75f);   // behind: hidden where they overlap
    DrawRect(89.5f, 9.5f, 139.5f, 59.5f, kBlue, 0.75f);
    DrawRect(109.5f, 29.5f, 159.5f, 79.5f, kRed, 0.25f);  // in front: drawn over
    ReadBack();
    EXPECT_EQ(At(40, 40), kRed);
    EXPECT_EQ(At(70, 70), kBlue);
    EXPECT_EQ(At(120, 40), kRed);
    EXPECT_EQ(At(95, 15), kBlue);
    device_->SetDepthStencilSurface(nullptr);
    depth->Release();
}

TEST_F(D3D9Test, AlphaBlendAndAlphaTest)
{
    device_->Clear(0, nullptr, kClearTarget, kBlue, 1.0f, 0);
    device_->SetRenderState(kRsAlphaBlendEnable, 1);
    device_->SetRenderState(kRsSrcBlend, kBlendSrcAlpha);
    device_->SetRenderState(kRsDestBlend, kBlendInvSrcAlpha);
    device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg2);
    device_->SetTextureStageState(0, kTssColorArg2, kTaDiffuse);
    device_->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg2);
    device_->SetTextureStageState(0, kTssAlphaArg2, kTaDiffuse);
    DrawRect(9.5f, 9.5f, 19.5f, 19.5f, 0x80FF0000u);
    device_->SetRenderState(kRsAlphaBlendEnable, 0);
    device_->SetRenderState(kRsAlphaTestEnable, 1);
    device_->SetRenderState(kRsAlphaFunc, kCmpGreater);
    device_->SetRenderState(kRsAlphaRef, 0x80);
    DrawRect(29.5f, 9.5f, 39.5f, 19.5f, 0x80FF0000u);   // 0x80 is not greater: discarded
    DrawRect(49.5f, 9.5f, 59.5f, 19.5f, 0x81FF0000u);
    ReadBack();
    const uint32_t blended = At(12, 12);
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 128, 1);
    EXPECT_EQ((blended >> 8) & 0xFF, 0u);
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 127, 1);
    EXPECT_EQ(At(32, 12), kBlue);
    EXPECT_EQ(At(52, 12), kRed);
}

TEST_F(D3D9Test, LockedLevelsOfEveryFormatReadBackAsTheirColours)
{
    struct Case {
        D3DFormat format;
        uint32_t texel;     // a pure green in that format
    };
    const Case cases[] = {{kFmtX8R8G8B8, 0x0000FF00u}, {kFmtR5G6B5, 0x07E0u}, {kFmtX1R5G5B5, 0x03E0u},
                          {kFmtA1R5G5B5, 0x83E0u}, {kFmtA4R4G4B4, 0xF0F0u}};
    device_->SetTextureStageState(0, kTssColorOp, kTopSelectArg1);
    device_->SetTextureStageState(0, kTssAlphaOp, kTopSelectArg1);
    for (const Case& c : cases) {
        D3D9Texture* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, c.format, kPoolManaged, &texture), kD3DOk);
        D3DLockedRect locked{};
        texture->LockRect(0, locked, nullptr, 0);
        for (int y = 0; y < 2; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.bits) + y * locked.pitch;
            for (int x = 0; x < 2; ++x) std::memcpy(row + x * D3DFormatBytesPerPixel(c.format), &c.texel, D3DFormatBytesPerPixel(c.format));
        }
        texture->UnlockRect(0);
        device_->SetTexture(0, texture);
        device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        DrawRect(0.5f, 0.5f, 2.5f, 2.5f, 0xFFFFFFFFu);
        ReadBack();
        EXPECT_EQ(At(1, 1), kGreen) << "format " << c.format;
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(D3D9Test, PresentStretchesTheSourceOntoTheDestinationRectangle)
{
    // The window is 256 x 128; present the left half of the picture onto the whole window.
    device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    DrawRect(-0.5f, -0.5f, 63.5f, 63.5f, kRed);       // top-left quarter of the picture
    const D3DRect source{0, 0, 128, 128};
    const D3DRect dest{0, 0, 256, 128};
    ASSERT_EQ(device_->Present(&source, &dest), kD3DOk);
    D3D9Surface* front = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(kWidth, kHeight, kFmtA8R8G8B8, kPoolSystemMem, &front), kD3DOk);
    ASSERT_EQ(device_->GetFrontBufferData(front), kD3DOk);
    D3DLockedRect locked{};
    front->LockRect(locked, nullptr, 0);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4) | 0xFF000000u;
    };
    EXPECT_EQ(pixel(10, 10), kRed);     // the top-left of the window shows the top-left of the picture
    EXPECT_EQ(pixel(120, 60), kRed);    // stretched twice as wide: x 0..63 -> 0..127
    EXPECT_EQ(pixel(140, 60), kBlack);
    EXPECT_EQ(pixel(10, 70), kBlack);   // rows below 63 are black
    front->UnlockRect();
    front->Release();
}

}  // namespace

namespace {

// A back buffer drawn at twice its pixels: everything drawn in its own units
// lands where it would at its own size (whole pixels exactly), what falls
// between its pixels shows the finer drawing, depth surfaces grow with it,
// and it reads back at its own size.
TEST_F(D3D9Test, ABackBufferDrawnAtMorePixelsKeepsItsOwnUnits)
{
    D3D9Surface* depth = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, kFmtD24X8, 0, 0, true, &depth), kD3DOk);
    const D3DResult scaled = device_->SetBackBufferPixels(kWidth * 2, kHeight * 2);
    if (scaled == kD3DErrInvalidCall) {   // Direct3D 9: the back buffer keeps its size, the present scales it
        depth->Release();
        GTEST_SKIP() << "this back-end draws the back buffer at its own size";
    }
    ASSERT_EQ(scaled, kD3DOk);
    device_->SetDepthStencilSurface(depth);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0);
    DrawRect(9.5f, 29.5f, 19.5f, 39.5f, kRed);          // whole pixels 10..19 x 30..39
    const D3DRect fill{100, 10, 120, 20};
    ASSERT_EQ(device_->ColorFill(back_, &fill, kGreen), kD3DOk);
    device_->SetViewport(D3DViewport{60, 100, 20, 10, 0.0f, 1.0f});
    device_->Clear(0, nullptr, kClearTarget, kBlue, 1.0f, 0);   // the viewport's area: 60..79 x 100..109
    device_->SetViewport(D3DViewport{0, 0, kWidth, kHeight, 0.0f, 1.0f});
    device_->SetScissorRect(D3DRect{140, 40, 150, 50});
    device_->SetRenderState(kRsScissorTestEnable, 1);
    DrawRect(-0.5f, -0.5f, kWidth - 0.5f, kHeight - 0.5f, 0xFFFFFFFFu);   // only the scissor's 140..149 x 40..49
    device_->SetRenderState(kRsScissorTestEnable, 0);
    DrawRect(30.0f, 60.0f, 40.0f, 70.0f, kRed);         // edges between pixels: half of 30 and of 40 covered
    // Depth beyond the depth surface's own size: the nearer one wins there too.
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 1);
    DrawRect(199.5f, 59.5f, 249.5f, 69.5f, kBlue, 0.25f);
    DrawRect(199.5f, 59.5f, 249.5f, 69.5f, kGreen, 0.75f);
    device_->SetRenderState(kRsZEnable, 0);
    ReadBack();

    struct Spot {
        int x, y;
        uint32_t colour;
    };
    const Spot spots[] = {
        {10, 30, kRed},   {19, 39, kRed},   {9, 30, kBlack},  {20, 39, kBlack},
        {100, 10, kGreen}, {119, 19, kGreen}, {120, 19, kBlack}, {99, 10, kBlack},
        {60, 100, kBlue}, {79, 109, kBlue}, {80, 105, kBlack}, {60, 110, kBlack},
        {140, 40, 0xFFFFFFFFu}, {149, 49, 0xFFFFFFFFu}, {150, 45, kBlack}, {145, 39, kBlack},
        {35, 65, kRed},   {29, 65, kBlack}, {41, 65, kBlack},
        {200, 60, kBlue}, {249, 69, kBlue}, {250, 65, kBlack},
    };
    for (const Spot& s : spots) EXPECT_EQ(At(s.x, s.y), s.colour) << s.x << ", " << s.y;
    // Half covered at twice the pixels: half red (drawn at its own size it would be all or nothing).
    for (const int x : {30, 40}) {
        const int red = static_cast<int>((At(x, 65) >> 16) & 0xFF);
        EXPECT_NEAR(red, 128, 8) << "pixel " << x;
    }

    ASSERT_EQ(device_->SetBackBufferPixels(kWidth, kHeight), kD3DOk);   // back to its own size
    device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
    DrawRect(30.0f, 60.0f, 40.0f, 70.0f, kRed);
    ReadBack();
    EXPECT_EQ(At(30, 65), kRed);
    EXPECT_EQ(At(40, 65), kBlack);
    EXPECT_EQ(device_->SetBackBufferPixels(0, 10), kD3DErrInvalidCall);
    depth->Release();
}

}  // namespace

namespace {

// A back buffer of four samples per pixel (the device's multisample type):
// a slanted edge gets the in-between shades a single sample never gives, a
// multisampled depth surface keeps the nearer picture, and colour fills and
// read-backs see the resolved picture.
TEST_F(D3D9Test, AMultisampledBackBufferSmoothsEdges)
{
    auto slantedEdgeShades = [&] {
        device_->SetRenderState(kRsLighting, 0);
        device_->SetRenderState(kRsCullMode, kCullNone);
        device_->SetRenderState(kRsZEnable, 0);
        device_->Clear(0, nullptr, kClearTarget, kBlack, 1.0f, 0);
        const ScreenVertex triangle[3] = {{10, 10, 0, 1, 0xFFFFFFFFu, 0, 0}, {100, 10, 0, 1, 0xFFFFFFFFu, 0, 0},
                                          {10, 100, 0, 1, 0xFFFFFFFFu, 0, 0}};
        device_->SetFVF(0x144);
        EXPECT_EQ(device_->DrawPrimitiveUP(kPtTriangleList, 1, triangle, sizeof(ScreenVertex)), kD3DOk);
        ReadBack();
        int shades = 0;
        for (int y = 0; y < 110; ++y) {
            for (int x = 0; x < 110; ++x) {
                const uint32_t red = (At(x, y) >> 16) & 0xFF;
                shades += red > 0 && red < 255;
            }
        }
        EXPECT_EQ(At(20, 20), 0xFFFFFFFFu);
        EXPECT_EQ(At(90, 90), kBlack);
        return shades;
    };
    EXPECT_EQ(slantedEdgeShades(), 0) << "a single sample gives only whole pixels";

    uint32_t levels = 0;
    if (direct3d_->CheckDeviceMultiSampleType(0, kFmtX8R8G8B8, true, 4, &levels) != kD3DOk) {
        GTEST_SKIP() << "this back-end has no multisampled back buffer";   // Direct3D 9 with the copy swap effect
    }
    ASSERT_EQ(MakeDevice(4), kD3DOk);
    EXPECT_GT(slantedEdgeShades(), 40) << "four samples shade the slanted edge";

    D3D9Surface* depth = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(kWidth, kHeight, kFmtD24X8, 4, 0, true, &depth), kD3DOk);
    device_->SetDepthStencilSurface(depth);
    device_->Clear(0, nullptr, kClearTarget | kClearZBuffer, kBlack, 1.0f, 0);
    device_->SetRenderState(kRsZEnable, 1);
    device_->SetRenderState(kRsZWriteEnable, 1);
    DrawRect(19.5f, 19.5f, 59.5f, 59.5f, kBlue, 0.25f);
    DrawRect(19.5f, 19.5f, 59.5f, 59.5f, kGreen, 0.75f);
    const D3DRect fill{100, 10, 120, 20};
    ASSERT_EQ(device_->ColorFill(back_, &fill, kRed), kD3DOk);
    ReadBack();
    EXPECT_EQ(At(40, 40), kBlue);
    EXPECT_EQ(At(110, 15), kRed);
    EXPECT_EQ(At(130, 15), kBlack);
    depth->Release();
}

}  // namespace
