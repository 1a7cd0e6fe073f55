// Tests of image handles and 2D drawing, rendered offscreen and read back:
// texture pieces and formats, the transparent colour, alpha blending, the
// draw area, pixel-exact rotation and stretching.
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/draw2d.h"

#include <gtest/gtest.h>

#include <numbers>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/graphics/image.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/engine/graphics/picture_files.h"

namespace {

// The pieces together cover the length, the last one possibly reaching past it. 1500 gives 1024
// and leaves 476, which fits 512; with noSplit it becomes a single 2048. For 1100 the 76 left over
// become 64 + 16.
TEST(SplitImageLengthTest, SidesAreCutIntoPowersOfTwo)
{
    struct Case {
        int length;
        bool noSplit;
        int maxTexture;
        std::vector<int> pieces;
    };
    const Case cases[] = {
        {1024, false, 2048, {1024}}, {1500, false, 2048, {1024, 512}}, {768, false, 2048, {1024}},
        {300, false, 2048, {512}},   {6, false, 2048, {8}},            {1500, true, 2048, {2048}},
        {3000, false, 2048, {2048, 1024}}, {1100, false, 1024, {1024, 64, 16}}, {2048, false, 2048, {2048}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitImageLength(c.length, c.noSplit, c.maxTexture, 1024), c.pieces) << c.length;
    }
}

using test::RgbPng;

// Fixture for the drawing tests. They share one pattern: clear, draw, ReadBack, then inspect
// pixels with At or the box of changed pixels with Bounds. At sees what the last ReadBack fetched,
// so a draw made after it does not show.
class DrawTest : public test::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        std::filesystem::create_directory("image");
        SetBackgroundColor(0, 0, 40);
        ClearScreen();
    }
    // Writes the picture under image/ and loads it by its backslash path. The file stays on disk
    // afterwards, which the device restoring tests need because textures are rebuilt from it.
    // Reusing a name overwrites the earlier file.
    Handle Load(const char* name, const std::vector<uint8_t>& file)
    {
        WriteBytes(std::string("image/") + name, file);
        return LoadImageFile((std::string("image\\") + name).c_str(), 0);
    }
    // Must match the SetBackgroundColor call in SetUp: blue 40 is 0x28, with full alpha. No
    // picture here uses this colour, so a pixel equal to it was not drawn on.
    static constexpr uint32_t kBackground = 0xFF000028u;
};

TEST_F(DrawTest, PicturesAreCutIntoPiecesOfTheirRoleFormat)
{
    const Handle tiny = Load("tiny.png", RgbPng(1, 1, [](int, int) { return 0xFF0000u; }));
    ASSERT_NE(tiny, kInvalidHandle);
    // This pointer is read again near the end, after other pictures have loaded, so a texture set
    // has to stay where it is as long as its image lives.
    const TextureSet* set = GetImageRecord(tiny)->textureSet;
    ASSERT_EQ(set->pieceCount, 1);
    EXPECT_EQ(set->pieces[0].textureWidth, 8);
    EXPECT_EQ(set->pieces[0].textureHeight, 8);
    EXPECT_TRUE(set->alphaTest);
    EXPECT_EQ(set->format, Graphics().formats.alphaTest32);

    // The colour changes exactly at column 1024, where the second piece starts, so a gap, an
    // overlap or a wrong texture offset between the pieces shows as a wrong pixel.
    const Handle wide = Load("wide.png", RgbPng(1500, 20, [](int x, int) { return x < 1024 ? 0xFF0000u : 0x00FF00u; }));
    ASSERT_NE(wide, kInvalidHandle);
    const ImageRecord* r = GetImageRecord(wide);
    ASSERT_EQ(r->textureSet->pieceCount, 2);
    EXPECT_EQ(r->textureSet->pieces[1].x, 1024);
    EXPECT_EQ(r->textureSet->pieces[1].coveredWidth, 476);
    EXPECT_EQ(r->textureSet->pieces[1].textureWidth, 512);
    EXPECT_EQ(r->drawCount, 2);
    ClearScreen();
    // Screen x is column - 500: the seam at column 1024 falls on 524 and the last column, 1499, on
    // 999. Rows run from 100 to 119.
    DrawImage(-500, 100, wide, 0);   // both pieces on screen, the first partly outside
    ReadBack();
    EXPECT_EQ(At(0, 105), 0xFFFF0000u);
    EXPECT_EQ(At(523, 105), 0xFFFF0000u);
    EXPECT_EQ(At(524, 105), 0xFF00FF00u);
    EXPECT_EQ(At(999, 119), 0xFF00FF00u);
    EXPECT_EQ(At(1000, 110), kBackground);

    const Handle alpha = Load("alpha.png", RgbPng(4, 4, [](int, int) { return 0x80FFFFFFu; }, true));
    EXPECT_TRUE(GetImageRecord(alpha)->textureSet->alphaChannel);
    EXPECT_EQ(GetImageRecord(alpha)->textureSet->format, kFmtA8R8G8B8);

    // The same file twice: two handles with textures of their own.
    const Handle again = Load("tiny.png", RgbPng(1, 1, [](int, int) { return 0xFF0000u; }));
    EXPECT_NE(again, tiny);
    EXPECT_NE(GetImageRecord(again)->textureSet->pieces[0].texture, set->pieces[0].texture);
    EXPECT_EQ(LoadImageFile("image\\missing.png", 0), kInvalidHandle);
    EXPECT_EQ(DrawImage(0, 0, kInvalidHandle, 0), -1);
    EXPECT_EQ(DeleteImage(again), 0);
    // A deleted handle is refused with -1, as the invalid handle is.
    EXPECT_EQ(DrawImage(0, 0, again, 0), -1);
}

TEST_F(DrawTest, TheTransparentColourOfLoadTimeIsCutOut)
{
    // A 4 x 4 JPEG-like picture (24-bit, no alpha) with the key colour in its left half.
    const auto colour = [](int x, int) { return x < 2 ? 0x563838u : 0xC0C0C0u; };
    // 86, 56, 56 is 0x563838, the colour of the left half. It has to be set before loading,
    // because the image takes its key colour at that moment.
    SetTransparentColor(86, 56, 56);
    const Handle image = Load("key.png", RgbPng(4, 4, colour));
    ASSERT_NE(image, kInvalidHandle);
    SetTransparentColor(0, 0, 0);   // later changes do not reach images already made
    const Handle later = Load("key2.png", RgbPng(4, 4, colour));
    for (int pass = 0; pass < 2; ++pass) {
        ClearScreen();
        // The last argument turns transparency on. With 1 the key colour lets the background
        // through; with 0 the same image is drawn whole, left half included.
        DrawImage(10, 10, image, 1);
        DrawImage(20, 10, image, 0);
        DrawImage(30, 10, later, 1);
        ReadBack();
        EXPECT_EQ(At(10, 10), kBackground) << pass;
        EXPECT_EQ(At(12, 13), 0xFFC0C0C0u) << pass;
        EXPECT_EQ(At(20, 10), 0xFF563838u) << pass;
        EXPECT_EQ(At(30, 10), 0xFF563838u) << pass;
        // The current transparent colour is black by now, so the second pass also shows that a
        // rebuilt image uses the key it was loaded with and not the one set last.
        ASSERT_EQ(RestoreGraphics(), 0);   // the second pass draws textures rebuilt from the files
        SelectDrawTarget(-2);
    }
}

// A present that finds the device lost (a lock screen, another program's full
// screen) leaves the rebuilding to the next pump, which makes the device and
// its textures anew; until the device can be made again the pump waits.
TEST_F(DrawTest, ThePumpMakesALostDeviceAnewWithItsImages)
{
    const Handle image = Load("lost.png", RgbPng(4, 4, [](int, int) { return 0x3060C0u; }));
    ASSERT_NE(image, kInvalidHandle);
    Graphics().device->SimulateLossForTest();
    // The failed present only records the loss in deviceLost; the device is replaced inside
    // PumpMessages, so code that keeps a device pointer across a pump must fetch it again.
    EXPECT_EQ(PresentFrame(), -1);
    EXPECT_TRUE(Graphics().deviceLost);
    EXPECT_EQ(PumpMessages(), 0);
    ASSERT_FALSE(Graphics().deviceLost);
    ASSERT_NE(Graphics().device, nullptr);
    EXPECT_EQ(GetDrawTarget(), kDrawTargetBack);   // the target it had
    ClearScreen();
    DrawImage(10, 10, image, 0);
    ReadBack();
    EXPECT_EQ(At(11, 11), 0xFF3060C0u);
    EXPECT_EQ(PresentFrame(), 0);
}

TEST_F(DrawTest, OwnAlphaBlendsWithTheFlagAndMode0)
{
    const Handle image = Load("half.png", RgbPng(4, 4, [](int, int) { return 0x80FF0000u; }, true));
    ClearScreen();
    DrawImage(0, 0, image, 1);
    DrawImage(10, 0, image, 0);
    ReadBack();
    const uint32_t blended = At(1, 1);
    // Alpha 0x80 is about one half: red 255 gives 128, and the background's blue 40 gives 20. The
    // tolerance of 2 allows for rounding in the blend.
    EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>(blended & 0xFF), 20, 2);   // 40 x 0.5 of the background
    EXPECT_EQ(At(11, 1), 0xFFFF0000u);

    // Blend mode 1: the parameter is the vertex alpha (clamped); 0 hides the picture.
    int mode, parameter;
    SetBlendMode(1, 300);
    GetBlendMode(mode, parameter);
    EXPECT_EQ(parameter, 255);
    SetBlendMode(1, -5);
    GetBlendMode(mode, parameter);
    EXPECT_EQ(parameter, 0);
    ClearScreen();
    DrawImage(0, 0, image, 1);
    ReadBack();
    EXPECT_EQ(At(1, 1), kBackground);
    // Blend mode is drawing state, not part of an image, so it is put back to plain drawing.
    SetBlendMode(0, 0);
}

TEST_F(DrawTest, TheDrawAreaCutsImagesAndTheirTextureFollows)
{
    // Column x of the picture has red 10 x x.
    const Handle image = Load("ramp.png", RgbPng(20, 4, [](int x, int) { return static_cast<uint32_t>(x * 10) << 16; }));
    // The right and bottom edges are exclusive: 109 is the last column drawn. For the picture at
    // 100 that is column 9, red 90 or 0x5A; for the one at 95 it is column 14, red 140 or 0x8C.
    SetDrawClipArea(0, 0, 110, 768);
    ClearScreen();
    EXPECT_EQ(DrawImage(100, 50, image, 0), 0);
    EXPECT_EQ(DrawImage(95, 60, image, 0), 0);
    ReadBack();
    EXPECT_EQ(At(100, 50), 0xFF000000u);
    EXPECT_EQ(At(109, 50), 0xFF5A0000u);
    EXPECT_EQ(At(110, 50), kBackground);
    EXPECT_EQ(At(95, 60), 0xFF000000u);
    EXPECT_EQ(At(109, 61), 0xFF8C0000u);   // column 14
    EXPECT_EQ(At(110, 61), kBackground);

    SetDrawClipArea(10, 10, 10, 10);   // empty: nothing is drawn, and that is no error
    ClearScreen();
    EXPECT_EQ(DrawImage(0, 0, image, 0), 0);
    EXPECT_EQ(DrawImageRotated(30, 30, 1.0, 0.0, image, 0, 0), 0);
    SetDrawClipArea(0, 0, 1024, 768);
    ReadBack();
    // Bounds gives four zeros when no pixel differs from the background. The ramps drawn earlier
    // must be gone too, so ClearScreen has to wipe the whole screen even while the draw area is
    // empty.
    EXPECT_EQ(Bounds(kBackground), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(DrawTest, RotatedImagesArePlacedPixelExactly)
{
    struct Case {
        int width, height;
        double angle;
        std::vector<int> bounds;   // around the centre (200, 200)
    };
    // Bounds are left, top, right, bottom, the last two exclusive. An odd side puts its middle
    // pixel on the centre: 3 covers 199 to 201. An even side splits evenly: 4 covers 198 to 201.
    // The quarter turn swaps 5 x 3 into 3 wide, 5 high.
    const Case cases[] = {
        {3, 3, 0.0, {199, 199, 202, 202}}, {4, 4, 0.0, {198, 198, 202, 202}}, {3, 4, 0.0, {199, 198, 202, 202}},
        {5, 3, std::numbers::pi / 2, {199, 198, 202, 203}}, {4, 2, std::numbers::pi, {198, 199, 202, 201}},
    };
    for (const Case& c : cases) {
        const std::string name = "r" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        const Handle image = Load(name.c_str(), RgbPng(c.width, c.height, [](int, int) { return 0xFFFFFFu; }));
        ClearScreen();
        EXPECT_EQ(DrawImageRotated(200, 200, 1.0, c.angle, image, 0, 0), 0);
        ReadBack();
        EXPECT_EQ(Bounds(kBackground), c.bounds) << name << " at " << c.angle;
    }
    const Handle image = Load("s.png", RgbPng(4, 4, [](int, int) { return 0xFFFFFFu; }));
    // A scale of zero is an error, unlike the empty draw area, which succeeds without drawing.
    EXPECT_EQ(DrawImageRotated(200, 200, 0.0, 0.0, image, 0, 0), -1);
    ClearScreen();
    // Twice 4 is 8 pixels, four on either side of 200, hence 196 to 204.
    DrawImageRotated(200, 200, 2.0, 0.0, image, 0, 0);
    ReadBack();
    EXPECT_EQ(Bounds(kBackground), (std::vector<int>{196, 196, 204, 204}));

    // Turned: mirrored left to right about the centre.
    const Handle ramp = Load("turn.png", RgbPng(3, 1, [](int x, int) { return x == 0 ? 0xFF0000u : 0x0000FFu; }));
    ClearScreen();
    DrawImageRotated(300, 300, 1.0, 0.0, ramp, 0, 1);
    ReadBack();
    EXPECT_EQ(At(301, 300), 0xFFFF0000u);
    EXPECT_EQ(At(299, 300), 0xFF0000FFu);
}

TEST_F(DrawTest, QuadsStretchRectanglesAndPartsAreCutOut)
{
    const Handle image = Load("q.png", RgbPng(4, 4, [](int x, int y) { return x < 2 && y < 2 ? 0xFF0000u : 0x00FF00u; }));
    const int c = 100;
    ClearScreen();
    // Corners go clockwise from the top left. The 4 x 4 picture fills 200 x 768, so a texel is 50
    // x 192 and the red block ends at x 511, y 383. The neighbouring pixel at 512 is pure green,
    // so texels must not be blended together.
    EXPECT_EQ(DrawImageQuad(512 - c, 0, 512 + c, 0, 512 + c, 768, 512 - c, 768, image, 0), 0);
    ReadBack();
    EXPECT_EQ(Bounds(kBackground), (std::vector<int>{412, 0, 612, 768}));
    EXPECT_EQ(At(412, 0), 0xFFFF0000u);
    EXPECT_EQ(At(511, 383), 0xFFFF0000u);
    EXPECT_EQ(At(512, 383), 0xFF00FF00u);
    EXPECT_EQ(At(611, 767), 0xFF00FF00u);

    // A free quad covers the triangle pair it is given.
    ClearScreen();
    // The right edge slants from (140, 100) to (160, 140). At y 135 it is at 157.5, so x 150 is
    // covered; at y 105 it is at 142.5, so x 155 is not.
    DrawImageQuad(100, 100, 140, 100, 160, 140, 100, 140, image, 0);
    ReadBack();
    EXPECT_NE(At(150, 135), kBackground);
    EXPECT_EQ(At(155, 105), kBackground);

    // A part of an image: the 2 x 2 top-left block at (50, 60), then mirrored.
    ClearScreen();
    // The source block starts at column 1, row 1, so of its four pixels only the first is red.
    // Mirroring below moves that pixel from x 50 to 51 and leaves the covered rectangle in place.
    EXPECT_EQ(DrawImageRect(50, 60, 1, 1, 2, 2, image, 0, 0), 0);
    ReadBack();
    EXPECT_EQ(Bounds(kBackground), (std::vector<int>{50, 60, 52, 62}));
    EXPECT_EQ(At(50, 60), 0xFFFF0000u);
    EXPECT_EQ(At(51, 61), 0xFF00FF00u);
    ClearScreen();
    DrawImageRect(50, 60, 1, 1, 2, 2, image, 0, 1);
    ReadBack();
    EXPECT_EQ(At(51, 60), 0xFFFF0000u);
    EXPECT_EQ(At(50, 61), 0xFF00FF00u);
}

TEST_F(DrawTest, BrightnessTintsAndTheCompanionSuppliesAlpha)
{
    const Handle white = Load("w.png", RgbPng(2, 2, [](int, int) { return 0xFFFFFFu; }));
    SetDrawBrightness(128, 64, 300);
    ClearScreen();
    DrawImage(0, 0, white, 0);
    // Brightness acts at the moment of the draw, so resetting it before ReadBack does not alter
    // the white picture, now 0x8040FF with 300 limited to 255. Left unset, it would tint the draws
    // that follow.
    SetDrawBrightness(255, 255, 255);
    ReadBack();
    EXPECT_EQ(At(0, 0), 0xFF8040FFu);

    // The companion has to be on disk before c.png is loaded, since its brightness becomes the
    // alpha during the load: black hides the first pixel and white keeps the second opaque.
    WriteBytes("image/c_a.png", RgbPng(2, 1, [](int x, int) { return x == 0 ? 0x000000u : 0xFFFFFFu; }));
    const Handle companion = Load("c.png", RgbPng(2, 1, [](int, int) { return 0xFF0000u; }));
    ASSERT_NE(companion, kInvalidHandle);
    EXPECT_TRUE(GetImageRecord(companion)->textureSet->alphaChannel);
    ClearScreen();
    DrawImage(0, 0, companion, 1);
    ReadBack();
    EXPECT_EQ(At(0, 0), kBackground);
    EXPECT_EQ(At(1, 0), 0xFFFF0000u);
    WriteBytes("image/d_a.png", RgbPng(3, 1, [](int, int) { return 0xFFFFFFu; }));
    // A companion of another size, 3 x 1 against 2 x 1, makes the whole load fail instead of being
    // ignored.
    EXPECT_EQ(Load("d.png", RgbPng(2, 1, [](int, int) { return 0xFF0000u; })), kInvalidHandle);   // sizes differ
}

TEST_F(DrawTest, DrawTargetImagesAreDrawnIntoAndThenDrawn)
{
    const Handle target = MakeDrawTargetImage(64, 32, false);
    ASSERT_NE(target, kInvalidHandle);
    const Handle red = Load("red.png", RgbPng(8, 8, [](int, int) { return 0xFF0000u; }));
    ASSERT_EQ(SelectDrawTarget(target), 0);
    int width = 0, height = 0;
    ASSERT_TRUE(GetDrawTargetSize(width, height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    // The background colour is shared by all draw targets. Green fills the target here, and 0, 0,
    // 40 is set again before the back buffer is cleared, or the kBackground check below would
    // fail.
    SetBackgroundColor(0, 255, 0);
    ClearScreen();
    DrawImage(4, 4, red, 0);
    // The target is deselected before it is drawn as a picture, because Direct3D 9 does not allow
    // a texture to be read while it is being rendered to.
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    SetBackgroundColor(0, 0, 40);
    ClearScreen();
    DrawImage(100, 100, target, 0);
    ReadBack();
    EXPECT_EQ(At(100, 100), 0xFF00FF00u);
    EXPECT_EQ(At(104, 104), 0xFFFF0000u);
    // The 64 x 32 target placed at (100, 100) ends at pixel (163, 131), and the red square drawn
    // at (4, 4) inside it appears at (104, 104).
    EXPECT_EQ(At(163, 131), 0xFF00FF00u);
    EXPECT_EQ(At(164, 132), kBackground);
    EXPECT_EQ(SelectDrawTarget(red), -1);   // not a draw target
    SelectDrawTarget(target);
    EXPECT_EQ(DeleteImage(target), 0);      // drawing goes back to the back buffer
    EXPECT_EQ(GetDrawTarget(), -2);
}

// Colour values follow the screen depth in the window settings, so no device is needed. The
// settings outlive a test, hence the reset at both ends.
TEST(MakeColorTest, ScreenLayoutValues)
{
    ResetWindowSettings();
    SetScreenMode(1024, 768, 32, 60);
    EXPECT_EQ(MakeColor(255, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(MakeColor(0, 200, 0), 0xFF00C800u);
    EXPECT_EQ(MakeColor(0x1FF, 0, 0), 0xFFFF0000u);
    int r, g, b;
    SplitColor(MakeColor(12, 34, 56), r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{12, 34, 56}));
    SetScreenMode(1024, 768, 16, 60);
    // At 16 bits red has the top five bits, 31 << 11 = 0xF800. Splitting stretches 31 back to the
    // full 255, where a plain shift would give 248.
    EXPECT_EQ(MakeColor(255, 0, 0), 0xF800u);
    SplitColor(0xF800u, r, g, b);
    EXPECT_EQ(r, 255);
    ResetWindowSettings();
}

}  // namespace
