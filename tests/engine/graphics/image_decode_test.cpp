// Tests of the picture decoders and layout conversion, on small pictures made
// here: each format's main paths, its layouts, and damaged files refused.
#include "engine/graphics/image_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/graphics/picture_files.h"

namespace {

using test::Bytes;

// The picture's pixel at (x, y) as 8-bit A, R, G, B (0xAARRGGBB).
uint32_t Argb(const BaseImage& image, int x, int y)
{
    // Runs a 1 x 1 rectangle through ConvertBaseImage, so palette, 16-bit, 24-bit and 32-bit
    // layouts can all be compared with one kind of number. A wrong value can thus come from the
    // decoder or from the conversion. The bytes come out as blue, green, red, alpha and are joined
    // lowest first.
    ColorData argb;
    MakeA8R8G8B8ColorData(argb);
    uint8_t out[4];
    ConvertBaseImage(image.pixels, image.pitch, image.color, out, 4, argb, x, y, 1, 1);
    return static_cast<uint32_t>(out[0]) | (static_cast<uint32_t>(out[1]) << 8) | (static_cast<uint32_t>(out[2]) << 16) |
           (static_cast<uint32_t>(out[3]) << 24);
}

// Decodes in the constructor and releases in the destructor, so a test can leave early on a failed
// assertion without leaking. The image starts zeroed, which lets the refusal tests expect null
// pixels.
struct Decoded {
    BaseImage image{};
    int result = -1;
    explicit Decoded(const std::vector<uint8_t>& file) { result = ReadBaseImageFromMemory(file.data(), file.size(), image); }
    ~Decoded() { ReleaseBaseImage(image); }
};

TEST(PngDecodeTest, LayoutsFollowTheColourTypeAndTransparency)
{
    // A 16-entry palette, 8-bit indices: the palette layout, entries past 15 zero.
    test::PngSpec palette;
    palette.width = 4, palette.height = 2, palette.colorType = PNG_COLOR_TYPE_PALETTE;
    // Entry i is red 16i, green 7, blue 255 - i, so swapped channels or shifted indices show up in
    // the values.
    for (int i = 0; i < 16; ++i) palette.palette.push_back(png_color{static_cast<uint8_t>(i * 16), 7, static_cast<uint8_t>(255 - i)});
    palette.pixels = {0, 1, 2, 15, 3, 4, 5, 6};
    {
        Decoded d(test::EncodePng(palette));
        ASSERT_EQ(d.result, 0);
        EXPECT_TRUE(IsPaletteLayout(d.image.color));
        // One byte an index, so the pitch equals the width.
        EXPECT_EQ(d.image.pitch, 4);
        EXPECT_EQ(d.image.pixels[3], 15);
        EXPECT_EQ(d.image.color.palette[15][2], 240);   // red
        EXPECT_EQ(d.image.color.palette[15][0], 240);   // blue (255 - 15)
        for (int i = 16; i < 256; ++i) EXPECT_EQ(std::memcmp(d.image.color.palette[i], "\0\0\0\0", 4), 0) << i;
        // Pixel (1, 0) holds index 1: red 16, green 7, blue 254, or 0x1007FE, opaque because this
        // palette carries no alpha.
        EXPECT_EQ(Argb(d.image, 1, 0), 0xFF1007FEu);
    }
    // The same palette at 4 bits a pixel: unpacked to one index a byte, in order.
    test::PngSpec packed = palette;
    packed.depth = 4;
    // Two indices a byte, the high half first: 0x2F is index 2 followed by 15.
    packed.pixels = {0x01, 0x2F, 0x34, 0x56};
    {
        Decoded d(test::EncodePng(packed));
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(std::vector<uint8_t>(d.image.pixels, d.image.pixels + 8), (std::vector<uint8_t>{0, 1, 2, 15, 3, 4, 5, 6}));
    }
    // With tRNS the palette is expanded to A8R8G8B8.
    test::PngSpec transparent = palette;
    // Gives alpha to entries 0 and 1 only. Entries past the end of tRNS are opaque, hence 255 for
    // index 2 below.
    transparent.transparency = {0, 128};
    {
        Decoded d(test::EncodePng(transparent));
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.image.color.alphaMask, 0xFF000000u);
        EXPECT_EQ(d.image.color.pixelBytes, 4);
        EXPECT_EQ(Argb(d.image, 0, 0) >> 24, 0u);
        EXPECT_EQ(Argb(d.image, 1, 0), 0x801007FEu);
        EXPECT_EQ(Argb(d.image, 2, 0) >> 24, 255u);
    }
    // RGB: full colour in blue, green, red order; RGBA: A8R8G8B8.
    test::PngSpec rgb;
    rgb.width = 2, rgb.height = 1, rgb.pixels = {10, 20, 30, 40, 50, 60};
    {
        Decoded d(test::EncodePng(rgb));
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.image.color.bitDepth, 24);
        EXPECT_EQ(d.image.pixels[0], 30);   // blue first
        // The second pixel, 40, 50, 60, is 0x28323C once the stored blue, green, red order is
        // undone.
        EXPECT_EQ(Argb(d.image, 1, 0), 0xFF28323Cu);
    }
    test::PngSpec rgba = rgb;
    // Alpha 99 is 0x63 and stays as it is; the colours are not multiplied by it.
    rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA, rgba.pixels = {10, 20, 30, 99, 40, 50, 60, 0};
    {
        Decoded d(test::EncodePng(rgba));
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(Argb(d.image, 0, 0), 0x630A141Eu);
    }
    // Grey with alpha, and grey with a tRNS key: A8R8G8B8, the alpha kept.
    test::PngSpec greyAlpha;
    greyAlpha.width = 2, greyAlpha.height = 1, greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA, greyAlpha.pixels = {200, 10, 50, 255};
    test::PngSpec greyKey;
    // The key makes grey 200 fully transparent, yet its colour survives as 0xC8C8C8 with alpha 0.
    // Grey 50 does not match the key and stays opaque.
    greyKey.width = 2, greyKey.height = 1, greyKey.colorType = PNG_COLOR_TYPE_GRAY, greyKey.pixels = {200, 50}, greyKey.transparency = {200};
    for (const auto& [spec, first] : {std::pair{greyAlpha, 0x0AC8C8C8u}, std::pair{greyKey, 0x00C8C8C8u}}) {
        Decoded d(test::EncodePng(spec));
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(d.image.color.alphaMask, 0xFF000000u);
        EXPECT_EQ(Argb(d.image, 0, 0), first);
        EXPECT_EQ(Argb(d.image, 1, 0), 0xFF323232u);
    }
    // Grey at 2 bits: expanded to 8-bit grey; 16-bit RGB: stripped to 8 bits.
    test::PngSpec grey;
    // 0x1B is the bit pairs 00, 01, 10, 11. Widening multiplies each by 85, so that 3 becomes 255.
    grey.width = 4, grey.height = 1, grey.colorType = PNG_COLOR_TYPE_GRAY, grey.depth = 2, grey.pixels = {0x1B};
    {
        Decoded d(test::EncodePng(grey));
        ASSERT_EQ(d.result, 0);
        EXPECT_TRUE(IsPaletteLayout(d.image.color));
        EXPECT_EQ(std::vector<uint8_t>(d.image.pixels, d.image.pixels + 4), (std::vector<uint8_t>{0, 85, 170, 255}));
    }
    test::PngSpec deep;
    // Samples are stored high byte first: 0x1234, 0xABCD and 0xFF00 keep 0x12, 0xAB and 0xFF.
    deep.width = 1, deep.height = 1, deep.depth = 16, deep.pixels = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00};
    {
        Decoded d(test::EncodePng(deep));
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(Argb(d.image, 0, 0), 0xFF12ABFFu);
    }
    // Interlaced pictures come out whole.
    test::PngSpec interlaced = rgb;
    interlaced.width = 9, interlaced.height = 9, interlaced.interlaced = true;
    interlaced.pixels.resize(9 * 9 * 3);
    // The 243 bytes count up without wrapping, so every byte has its own value and a misplaced row
    // or pass cannot go unnoticed.
    for (size_t i = 0; i < interlaced.pixels.size(); ++i) interlaced.pixels[i] = static_cast<uint8_t>(i);
    {
        Decoded d(test::EncodePng(interlaced));
        ASSERT_EQ(d.result, 0);
        // Pixel (8, 8) starts at byte (8 x 9 + 8) x 3 = 240, or 0xF0.
        EXPECT_EQ(Argb(d.image, 8, 8), 0xFF000000u | (0xF0u << 16) | (0xF1u << 8) | 0xF2u);
    }
}

TEST(JpegDecodeTest, RowsAreUnpaddedAndBlueFirst)
{
    // Five pixels across: a pitch of 15 bytes, not a multiple of 4.
    std::vector<uint8_t> rgb;
    // Each pass adds one whole pixel, 15 in all.
    for (int i = 0; i < 5 * 3; ++i) rgb.insert(rgb.end(), {200, 30, 60});
    Decoded colour(test::EncodeJpeg(5, 3, 3, rgb));
    ASSERT_EQ(colour.result, 0);
    EXPECT_EQ(colour.image.pitch, 15);
    EXPECT_EQ(colour.image.color.bitDepth, 24);
    // JPEG is lossy, so the values are compared with a tolerance.
    EXPECT_NEAR(colour.image.pixels[0], 60, 4);    // blue
    EXPECT_NEAR(colour.image.pixels[2], 200, 4);   // red
    std::vector<uint8_t> grey(7 * 2, 90);
    Decoded greyImage(test::EncodeJpeg(7, 2, 1, grey));
    ASSERT_EQ(greyImage.result, 0);
    EXPECT_EQ(greyImage.image.pitch, 7);
    EXPECT_TRUE(IsPaletteLayout(greyImage.image.color));
    EXPECT_NEAR(greyImage.image.pixels[6], 90, 2);
    std::vector<uint8_t> cut = test::EncodeJpeg(5, 3, 3, rgb);
    // Half a file must be refused as a whole, not returned as a partly filled picture.
    cut.resize(cut.size() / 2);
    Decoded truncated(cut);
    EXPECT_EQ(truncated.result, -1);
}

TEST(JpegDecodeTest, DataEndingBeforeTheLastBlockIsRefused)
{
    // The end marker comes early: the library would invent every block after it.
    std::vector<uint8_t> noisy;
    for (int i = 0; i < 64 * 64 * 3; ++i) noisy.push_back(static_cast<uint8_t>(i * 7919 % 251));
    for (const bool progressive : {false, true}) {
        std::vector<uint8_t> file = test::EncodeJpeg(64, 64, 3, noisy, {false, progressive});
        ASSERT_EQ(Decoded(file).result, 0);
        file.resize(file.size() * 2 / 3);
        file.insert(file.end(), {0xFF, 0xD9});
        EXPECT_EQ(Decoded(file).result, -1) << (progressive ? "progressive" : "baseline");
    }
}

TEST(JpegDecodeTest, CmykPicturesBecomeRgb)
{
    // Red, green, grey and white as inks (cyan, magenta, yellow, black).
    const uint8_t inks[4][4] = {{0, 255, 255, 0}, {255, 0, 255, 0}, {0, 0, 0, 128}, {0, 0, 0, 0}};
    const uint32_t want[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF7F7F7Fu, 0xFFFFFFFFu};
    // Files with the Adobe marking hold the inks inverted, so the same four colours are expected
    // from both forms, in baseline and progressive coding.
    for (const bool adobe : {false, true}) {
        for (const bool progressive : {false, true}) {
            std::vector<uint8_t> pixels;   // 8 x 8 blocks of each colour, so the encoding keeps them apart
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 32; ++x) {
                    for (const uint8_t ink : inks[x / 8]) pixels.push_back(adobe ? 255 - ink : ink);
                }
            }
            Decoded d(test::EncodeJpeg(32, 8, 4, pixels, {adobe, progressive}));
            ASSERT_EQ(d.result, 0) << "adobe " << adobe << " progressive " << progressive;
            EXPECT_EQ(d.image.color.bitDepth, 24);
            for (int i = 0; i < 4; ++i) {
                // Samples near the middle of each 8-pixel block, away from its neighbours.
                const uint32_t got = Argb(d.image, i * 8 + 4, 4);
                // Covers blue, green and red; the alpha byte is left out.
                for (int shift = 0; shift < 24; shift += 8) {
                    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want[i] >> shift) & 0xFF), 6)
                        << "colour " << i << " adobe " << adobe << " progressive " << progressive;
                }
            }
        }
    }
}

// An 8-bit bitmap of 3 x 2 pixels with the rows in the given order.
std::vector<uint8_t> EightBitBitmap(bool topDown)
{
    const std::vector<uint8_t> top = {1, 2, 3, 0}, bottom = {4, 5, 6, 0};   // rows padded to 4 bytes
    // A bitmap normally stores its bottom row first, so the order of the rows in the file depends
    // on the flag.
    std::vector<uint8_t> data = topDown ? top : bottom;
    const std::vector<uint8_t>& second = topDown ? bottom : top;
    data.insert(data.end(), second.begin(), second.end());
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < 8; ++i) palette.push_back(i * 0x101010u);
    // A negative height marks a top-down bitmap. The palette has 8 entries, enough for the indices
    // 0 to 6 in use.
    return test::MakeBitmap(3, topDown ? -2 : 2, 8, 0, palette, data);
}

TEST(BitmapDecodeTest, EveryDepthAndCodingDecodesTopDown)
{
    // Both files describe the same picture and must decode to the same rows.
    Decoded bottomUp(EightBitBitmap(false)), topDown(EightBitBitmap(true));
    ASSERT_EQ(bottomUp.result, 0);
    ASSERT_EQ(topDown.result, 0);
    EXPECT_EQ(std::memcmp(bottomUp.image.pixels, topDown.image.pixels, 8), 0);
    EXPECT_EQ(bottomUp.image.pixels[0], 1);
    // The last pixel of the bottom row is index 6, whose entry is 6 x 0x101010.
    EXPECT_EQ(Argb(bottomUp.image, 2, 1), 0xFF606060u);

    // Two opposite corners are enough to catch rows or columns that come out in the wrong order.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t topLeft, bottomRight;   // 2 x 2 pictures
    };
    // Black, red, green and blue, written as 0xRRGGBB.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // The bottom row comes first in each file. In the 4-bit case 0x30 is the bottom row (3, 0) and
    // 0x12 the top row (1, 2), so the top left is index 1, red. In the RLE8 case, {2, 1} is a run
    // of two 1s, {0, 0} ends the row, {1, 2} and {1, 3} make the top row, and {0, 1} ends the
    // picture. In RLE4 a run alternates the two halves of its byte, so {2, 0x12} gives 1, 2.
    const Case cases[] = {
        {"4-bit", test::MakeBitmap(2, 2, 4, 0, palette, {0x30, 0, 0, 0, 0x12, 0, 0, 0}), 0xFFFF0000u, 0xFF000000u},
        {"1-bit", test::MakeBitmap(2, 2, 1, 0, {0x000000, 0xFFFFFF}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}), 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"24-bit", test::MakeBitmap(2, 2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}), 0xFF090807u, 0xFF060504u},
        {"16-bit 555", test::MakeBitmap(2, 2, 16, 0, {}, {0, 0, 0x1F, 0, 0x00, 0x7C, 0xE0, 0x03}), 0xFFFF0000u, 0xFF0000FFu},
        {"32-bit fields", test::MakeBitmap(2, 2, 32, 3, {}, {0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0},
                                           {0xFF000000, 0xFF0000, 0xFF00}), 0xFF00FF00u, 0xFF000000u},
        {"RLE8", test::MakeBitmap(2, 2, 8, 1, palette, {2, 1, 0, 0, 1, 2, 1, 3, 0, 1}), 0xFF00FF00u, 0xFFFF0000u},
        {"RLE4", test::MakeBitmap(2, 2, 4, 2, palette, {2, 0x12, 0, 0, 1, 0x30, 1, 0x00, 0, 1}), 0xFF0000FFu, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        Decoded d(c.file);
        ASSERT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(Argb(d.image, 0, 0), c.topLeft) << c.name;
        EXPECT_EQ(Argb(d.image, 1, 1), c.bottomRight) << c.name;
    }
    // A version 5 header whose bit fields carry an alpha mask: A8R8G8B8.
    std::vector<uint8_t> withAlpha = test::MakeBitmap(1, 1, 32, 3, {}, {0x11, 0x22, 0x33, 0x44}, {0xFF0000, 0xFF00, 0xFF});
    {
        Bytes header;   // the 40-byte header grown to 124 bytes: the alpha mask follows the three colour masks
        header.raw(std::vector<uint8_t>(withAlpha.begin(), withAlpha.begin() + 14));
        // Only the first 54 bytes are taken over, the 14-byte file header and the 40-byte picture
        // header. The masks and the pixel that MakeBitmap wrote after them are left behind.
        header.raw(std::vector<uint8_t>(withAlpha.begin() + 14, withAlpha.begin() + 54));
        // The picture header begins at offset 14 with its own size.
        header.PutU32(14, 124);
        header.u32(0xFF0000).u32(0xFF00).u32(0xFF).u32(0xFF000000);
        // 40 bytes of header and 16 of masks make 56, and zeros fill the rest of the 124.
        header.raw(std::vector<uint8_t>(124 - 56, 0));
        // Offset 10 holds the start of the pixels. It must be set before the pixel is appended,
        // while the size is still 14 + 124 = 138.
        header.PutU32(10, static_cast<uint32_t>(header.data.size()));
        header.raw({0x11, 0x22, 0x33, 0x44});
        Decoded d(header.data);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(Argb(d.image, 0, 0), 0x44332211u);
    }
    // Literal values (padded to an even count) and a move.
    Decoded literal(test::MakeBitmap(4, 2, 8, 1, palette, {0, 3, 1, 2, 3, 0, 1, 1, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1}));
    ASSERT_EQ(literal.result, 0);
    // The bottom row is the literals 1, 2, 3, a padding byte, and a run of one 1. After the row
    // end, {0, 2, 1, 0} moves one pixel right and none up, and a single 2 follows. The pixels that
    // nothing wrote are 0.
    EXPECT_EQ(std::vector<uint8_t>(literal.image.pixels, literal.image.pixels + 8), (std::vector<uint8_t>{0, 2, 0, 0, 1, 2, 3, 1}));
}

TEST(BitmapDecodeTest, RunsPastTheRowOrThePictureAreCutThere)
{
    // Rows 3 wide coded as writers pad them, 4 values a row; literals and a
    // row past the top likewise.
    const std::vector<uint32_t> palette = {0, 0xFFFFFF, 0xFF0000, 0x00FF00};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<uint8_t> pixels;   // top row first
    };
    // In the first case {4, 1} fills a row of three and its fourth value is dropped; it must not
    // spill into the next row. The last case codes a second row for a picture one row high, and
    // that row is ignored without an error.
    const Case cases[] = {
        {"runs", test::MakeBitmap(3, 2, 8, 1, palette, {4, 1, 0, 0, 4, 2, 0, 1}), {2, 2, 2, 1, 1, 1}},
        {"literals", test::MakeBitmap(3, 1, 8, 1, palette, {0, 4, 3, 2, 1, 2, 0, 1}), {3, 2, 1}},
        {"a row past the top", test::MakeBitmap(2, 1, 8, 1, palette, {2, 1, 0, 0, 2, 3, 0, 1}), {1, 1}},
    };
    for (const Case& c : cases) {
        Decoded d(c.file);
        ASSERT_EQ(d.result, 0) << c.name;
        // The rows are compared as one stretch of bytes, so the 3-wide picture must also come out
        // without padding between its rows.
        EXPECT_EQ(std::vector<uint8_t>(d.image.pixels, d.image.pixels + c.pixels.size()), c.pixels) << c.name;
    }
}

TEST(BitmapDecodeTest, DamagedBitmapsAreRefused)
{
    const std::vector<uint32_t> palette = {0, 0xFFFFFF};
    // Surplus runs are cut, but missing data is an error. The first case announces three literals
    // and holds one; the second needs 4 rows of 12 bytes, 48 in all, and has 20. The last three
    // fail on the width, height or depth in the header.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"literal past the data", test::MakeBitmap(2, 2, 8, 1, palette, {0, 3, 1})},
        {"pixels cut short", test::MakeBitmap(4, 4, 24, 0, {}, std::vector<uint8_t>(20, 1))},
        {"too wide", test::MakeBitmap(100000, 1, 24, 0, {}, std::vector<uint8_t>(12, 1))},
        {"zero height", test::MakeBitmap(4, 0, 24, 0, {}, std::vector<uint8_t>(12, 1))},
        {"unknown depth", test::MakeBitmap(2, 2, 7, 0, {}, std::vector<uint8_t>(16, 1))},
    };
    for (const auto& [name, file] : cases) {
        Decoded d(file);
        EXPECT_EQ(d.result, -1) << name;
        // A refusal leaves no pixels behind for the caller to release.
        EXPECT_EQ(d.image.pixels, nullptr) << name;
    }
    std::vector<uint8_t> truncated = EightBitBitmap(false);
    // 20 bytes end inside the headers, which take 54.
    truncated.resize(20);
    EXPECT_EQ(Decoded(truncated).result, -1);
}

// A TGA header; the pixel data follows.
Bytes TgaHeader(int type, int width, int height, int depth, int descriptor, int mapLength = 0, int mapBits = 0)
{
    // Writes the 18-byte header with no identification text. A map length of 0 also clears the
    // byte that says a colour map is present, and the map origin and picture origin stay 0. In the
    // descriptor the low four bits count the alpha bits, 0x10 means right-to-left and 0x20
    // top-down.
    Bytes b;
    b.u8(0).u8(mapLength ? 1 : 0).u8(static_cast<uint32_t>(type)).u16(0).u16(static_cast<uint32_t>(mapLength)).u8(static_cast<uint32_t>(mapBits));
    b.u16(0).u16(0).u16(static_cast<uint32_t>(width)).u16(static_cast<uint32_t>(height)).u8(static_cast<uint32_t>(depth)).u8(static_cast<uint32_t>(descriptor));
    return b;
}

TEST(TgaDecodeTest, TypesOrientationsAndLimits)
{
    // 24-bit, bottom-up (descriptor bit 5 clear): the first row in the file is the bottom one.
    Bytes plain = TgaHeader(2, 2, 2, 24, 0);
    // The file gives the bottom row as 1, 2 and the top row as 3, 4, so the top left is 3 and the
    // bottom right is 2.
    plain.raw({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    Decoded a(plain.data);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(Argb(a.image, 0, 0), 0xFF030303u);
    EXPECT_EQ(Argb(a.image, 1, 1), 0xFF020202u);
    // Run-length coded 32-bit, top-down and right-to-left.
    Bytes rle = TgaHeader(10, 3, 1, 32, 0x20 | 0x10);
    // A packet byte with the high bit set is a run, its low seven bits being the length less one:
    // 0x81 repeats one pixel twice. 0x00 introduces a single literal pixel.
    rle.u8(0x81).raw({9, 9, 9, 128}).u8(0x00).raw({1, 2, 3, 255});
    Decoded b(rle.data);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(Argb(b.image, 0, 0), 0xFF030201u);   // the last value, mirrored to the left
    EXPECT_EQ(Argb(b.image, 2, 0), 0x80090909u);
    // Colour-mapped, plain and run-length coded: indices into a 16-bit map,
    // A1R5G5B5 only when the descriptor gives an alpha bit, opaque without.
    for (const int type : {1, 9}) {
        for (const int alphaBits : {0, 1}) {
            Bytes mapped = TgaHeader(type, 2, 1, 8, 0x20 | alphaBits, 2, 16);
            // Entry 0 is red with its top bit clear, entry 1 blue with it set. The pixels use
            // index 1 and then 0.
            mapped.u16(0x7C00).u16(0x801F);
            // Type 9 wraps each index in a literal packet of one, so both types describe the same
            // two pixels.
            if (type == 9) mapped.u8(0x00).u8(1).u8(0x00).u8(0);
            else mapped.u8(1).u8(0);
            Decoded c(mapped.data);
            ASSERT_EQ(c.result, 0) << type;
            EXPECT_EQ(Argb(c.image, 0, 0), 0xFF0000FFu) << type << " " << alphaBits;
            // Only entry 0 tells the cases apart: its clear top bit means alpha 0 when an alpha
            // bit is declared and is ignored otherwise.
            EXPECT_EQ(Argb(c.image, 1, 0), alphaBits ? 0x00FF0000u : 0xFFFF0000u) << type << " " << alphaBits;
        }
    }
    // 16-bit true colour: A1R5G5B5 only when the descriptor gives an alpha bit.
    for (const int alphaBits : {0, 1}) {
        // The descriptor leaves the row order at bottom-up, which makes no difference for one
        // pixel.
        Bytes sixteen = TgaHeader(2, 1, 1, 16, alphaBits);
        sixteen.u16(0x001F);
        Decoded d(sixteen.data);
        ASSERT_EQ(d.result, 0);
        EXPECT_EQ(Argb(d.image, 0, 0), alphaBits ? 0x000000FFu : 0xFF0000FFu);
    }

    Bytes pastMap = TgaHeader(1, 2, 1, 8, 0x20, 2, 16);
    // Index 2 is one past the end of a map of two entries.
    pastMap.u16(0).u16(0).u8(2).u8(0);
    Bytes wide = TgaHeader(2, 8193, 1, 24, 0);
    // All the data for 8193 pixels is supplied, so the width is the only ground for refusal.
    wide.raw(std::vector<uint8_t>(8193 * 3, 0));
    Bytes longRun = TgaHeader(10, 2, 1, 24, 0);
    // 0x85 is a run of 6 in a picture of 2 pixels. Unlike bitmap runs, which are cut, this is
    // refused.
    longRun.u8(0x85).raw({1, 2, 3});
    Bytes greyType = TgaHeader(3, 1, 1, 8, 0);
    greyType.u8(1);
    for (const Bytes* bad : {&pastMap, &wide, &longRun, &greyType}) EXPECT_EQ(Decoded(bad->data).result, -1);
}

// Builds the four-letter mark and the 124-byte header, 128 bytes in all, to which the caller adds
// the pixels. Note that the height is written before the width.
Bytes DdsHeader(uint32_t width, uint32_t height, uint32_t flags, uint32_t formatFlags, uint32_t fourCc, uint32_t bits,
                std::vector<uint32_t> masks, uint32_t mipMaps = 0, uint32_t caps = 0x1000)
{
    Bytes b;
    b.text("DDS ").u32(124).u32(flags).u32(height).u32(width).u32(0).u32(0).u32(mipMaps);
    for (int i = 0; i < 11; ++i) b.u32(0);
    b.u32(32).u32(formatFlags).u32(fourCc).u32(bits);
    // Missing masks become 0, so formats named by a FourCC can pass an empty list.
    masks.resize(4);
    for (const uint32_t m : masks) b.u32(m);
    b.u32(caps).u32(0).u32(0).u32(0).u32(0);
    return b;
}

TEST(DdsDecodeTest, FormatsMipLevelsAndLyingSizes)
{
    Bytes argb = DdsHeader(2, 1, 0x1007, 4, 21, 0, {});   // FourCC holding the A8R8G8B8 format number
    argb.u32(0x80112233).u32(0xFF445566);
    Decoded a(argb.data);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(Argb(a.image, 0, 0), 0x80112233u);

    // The format flags combine RGB (0x40) with alpha (1), although the alpha mask is 0. The
    // decoded pixel is therefore opaque.
    Bytes r5g6b5 = DdsHeader(1, 1, 0x1007, 0x40 | 1, 0, 16, {0xF800, 0x7E0, 0x1F, 0});
    r5g6b5.u16(0xF800);
    Decoded b(r5g6b5.data);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(Argb(b.image, 0, 0), 0xFFFF0000u);

    // DXT1 8 x 8 with mip maps: 32 + 8 + 8 + 8 bytes (each level at least one block).
    Bytes dxt = DdsHeader(8, 8, 0x21007, 4, 0x31545844, 0, {}, 4, 0x401008);
    // Four blocks of 8 bytes for 8 x 8, then one block each for 4 x 4, 2 x 2 and 1 x 1.
    dxt.raw(std::vector<uint8_t>(56, 0x11));
    Decoded c(dxt.data);
    ASSERT_EQ(c.result, 0);
    EXPECT_EQ(c.image.compressedFormat, 1);
    EXPECT_EQ(c.image.mipCount, 4);
    // Compressed data has no rows of pixels to step through, so the pitch is 0 and the total size
    // is what counts.
    EXPECT_EQ(c.image.pitch, 0);
    EXPECT_EQ(c.image.pixelBytesTotal, 56);

    // Sides that are not multiples of 4 end in partial blocks: DXT5 6 x 6 with
    // levels 6 x 6, 3 x 3 and 1 x 1 is 4 + 1 + 1 blocks of 16 bytes.
    Bytes odd = DdsHeader(6, 6, 0x21007, 4, 0x35545844, 0, {}, 3, 0x401008);
    odd.raw(std::vector<uint8_t>(96, 0x22));
    Decoded e(odd.data);
    ASSERT_EQ(e.result, 0);
    EXPECT_EQ(e.image.pixelBytesTotal, 96);
    Bytes oddCut = DdsHeader(6, 6, 0x1007, 4, 0x31545844, 0, {});
    oddCut.raw(std::vector<uint8_t>(8, 0));   // one block of the four
    EXPECT_EQ(Decoded(oddCut.data).result, -1);

    Bytes lying = DdsHeader(8, 8, 0x21007, 4, 0x31545844, 0, {}, 4, 0x401008);
    // The header promises the same four levels as above, 56 bytes, but 40 follow.
    lying.raw(std::vector<uint8_t>(40, 0));
    // Here the format flags hold RGB without the alpha flag, which is refused even with a whole
    // pixel present.
    Bytes rgbWithoutAlphaFlag = DdsHeader(1, 1, 0x1007, 0x40, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0});
    rgbWithoutAlphaFlag.u32(0);
    // 2^30 x 2^30 pixels of 4 bytes are 2^64 bytes, which wraps to 0 in 64-bit arithmetic. A check
    // on the bare product would find the empty pixel data long enough.
    Bytes huge = DdsHeader(0x40000000, 0x40000000, 0x1007, 4, 21, 0, {});
    for (const Bytes* bad : {&lying, &rgbWithoutAlphaFlag, &huge}) EXPECT_EQ(Decoded(bad->data).result, -1);
}

TEST(RawBgraDecodeTest, EightAndSixteenBitChannels)
{
    Bytes eight;
    // The second word gives the bits of the four channels, one byte each, followed by width and
    // height.
    eight.text("BGRA").u32(0x08080808).u32(1).u32(1).raw({1, 2, 3, 4});
    Decoded a(eight.data);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(Argb(a.image, 0, 0), 0x04030201u);
    Bytes sixteen;
    // The 16-bit values are low byte first, so {0, 1} is 0x0100 and its high byte 1 is kept. The
    // result equals the 8-bit case.
    sixteen.text("BGRA").u32(0x10101010).u32(1).u32(1).raw({0, 1, 0, 2, 0, 3, 0, 4});
    Decoded b(sixteen.data);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(Argb(b.image, 0, 0), 0x04030201u);
    Bytes odd;
    // Channels of unequal depth, 8 and 4 bits, are refused.
    odd.text("BGRA").u32(0x08080404).u32(1).u32(1).raw({1, 2, 3, 4});
    EXPECT_EQ(Decoded(odd.data).result, -1);
}

TEST(ImageConversionTest, ChannelsWidenAndNarrowAndDither)
{
    EXPECT_EQ(ConvertChannel(31, 5, 8), 255u);
    EXPECT_EQ(ConvertChannel(0, 5, 8), 0u);
    // Widening scales by 255 / 31 and drops the fraction: 16 x 255 / 31 is 131.6, giving 131.
    // Repeating the top bits instead would give 132.
    EXPECT_EQ(ConvertChannel(16, 5, 8), 131u);
    // Narrowing drops the low bits: 0xAB becomes 21.
    EXPECT_EQ(ConvertChannel(0xAB, 8, 5), 0xABu >> 3);
    EXPECT_EQ(ConvertChannel(1, 1, 8), 255u);

    // A flat 8-bit value between two 5-bit steps: no dithering keeps the top
    // 5 bits; both ditherings round some pixels up, about in proportion.
    ColorData argb, r5g6b5;
    MakeA8R8G8B8ColorData(argb);
    MakeColorDataFromMasks(r5g6b5, 16, 0xF800, 0x7E0, 0x1F, 0);
    std::vector<uint8_t> flat(16 * 16 * 4);
    // Red is the third byte of a pixel in memory. The other channels stay 0.
    for (size_t i = 0; i < flat.size(); i += 4) flat[i + 2] = 0x84;   // red 132 = 16.5 steps of 8
    for (const Dither dither : {Dither::None, Dither::Ordered, Dither::Carry}) {
        std::vector<uint8_t> out(16 * 16 * 2);
        ConvertBaseImage(flat.data(), 64, argb, out.data(), 32, r5g6b5, 0, 0, 16, 16, dither);
        int raised = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            // Red is the top five bits of the 16-bit value, which is stored low byte first.
            const int red = (out[i] | (out[i + 1] << 8)) >> 11;
            EXPECT_TRUE(red == 16 || red == 17);
            raised += red == 17;
        }
        if (dither == Dither::None) EXPECT_EQ(raised, 0);
        else EXPECT_NEAR(raised, 256 / 2, 256 / 4);
    }
}

TEST(ImageConversionTest, MirrorAndCompanionNames)
{
    BaseImage image{};
    MakeFullColorData(image.color);
    image.width = 3, image.height = 1, image.pitch = 9;
    // The pixels live on the stack, so this image must not be passed to ReleaseBaseImage.
    uint8_t pixels[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};
    image.pixels = pixels;
    EXPECT_EQ(MirrorBaseImage(image), 0);
    EXPECT_EQ(pixels[0], 3);
    // The middle pixel of an odd width stays where it is.
    EXPECT_EQ(pixels[4], 2);
    // A picture without width is refused, even though its pixel pointer is set.
    image.width = 0;
    EXPECT_EQ(MirrorBaseImage(image), -1);

    // The suffix goes before the last dot, or at the end when there is none. In the third name the
    // dots in the folder and in the stem must be left alone.
    const std::pair<const char*, const char*> names[] = {
        {"image\\m1.png", "image\\m1_a.png"}, {"picture", "picture_a"}, {"a.b\\c.d.png", "a.b\\c.d_a.png"}};
    for (const auto& [name, companion] : names) {
        char out[64];
        CompanionAlphaName(name, out, sizeof out);
        EXPECT_STREQ(out, companion);
    }
}

TEST(ImageDecodeTest, NothingDecodesJunkOrEmptyData)
{
    // TGA files have no signature at the start, so junk has to be turned away there by the values
    // in its header.
    const std::vector<uint8_t> junk(300, 0x42);
    EXPECT_EQ(Decoded(junk).result, -1);
    EXPECT_EQ(Decoded(std::vector<uint8_t>{}).result, -1);
    BaseImage image{};
    EXPECT_EQ(ReadBaseImage("no/such/picture.png", image), -1);
}

TEST(ImageDecodeTest, PicturesDeclaringMorePixelsThanTheBudgetOrTheFileAreRefused)
{
    const std::vector<uint32_t> palette(16, 0x808080);
    const std::vector<uint8_t> fewRuns = {255, 1, 255, 1, 0, 0, 0, 2, 200, 200, 0, 1};
    Bytes rawHeader;
    rawHeader.text("BGRA").u32(0x10101010).u32(8000).u32(8000);
    Bytes tga = TgaHeader(2, 8000, 8000, 24, 0);
    Bytes tgaRle = TgaHeader(10, 8192, 8192, 32, 0);
    tgaRle.u8(0xFF).raw({1, 2, 3, 4});
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"RLE8 16384 x 16384 in a few bytes", test::MakeBitmap(16384, 16384, 8, 1, palette, fewRuns)},
        {"RLE4 10508 x 8967 in a few bytes", test::MakeBitmap(10508, 8967, 4, 2, palette, fewRuns)},
        {"raw BGRA header alone", rawHeader.data},
        {"TGA header alone", tga.data},
        {"TGA run-length data too short for its pixels", tgaRle.data},
    };
    for (const auto& [name, file] : cases) {
        Decoded d(file);
        EXPECT_EQ(d.result, -1) << name;
        EXPECT_EQ(d.image.pixels, nullptr) << name;
    }
}

TEST(ImageDecodeTest, RunLengthPicturesAreAsBigAsTheirDataCanPaint)
{
    const std::vector<uint32_t> palette(16, 0x808080);
    const std::vector<uint8_t> fewRuns = {255, 1, 255, 1, 0, 0, 0, 2, 200, 200, 0, 1};
    // Every row painted with the longest runs the codes have: 2 bytes for 255 pixels.
    const int width = 3000, height = 3000;
    std::vector<uint8_t> everyRow;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 255) everyRow.insert(everyRow.end(), {static_cast<uint8_t>(std::min(255, width - x)), 7});
        everyRow.insert(everyRow.end(), {0, 0});
    }
    everyRow.insert(everyRow.end(), {0, 1});
    std::vector<uint8_t> kilobyte;
    for (int i = 0; i < 500; ++i) kilobyte.insert(kilobyte.end(), {255, 3});
    const struct {
        const char* name;
        int width, height, bits;
        uint32_t compression;
        const std::vector<uint8_t>& runs;
        int result;
    } cases[] = {
        {"RLE8 3000 x 3000, every pixel painted", width, height, 8, 1, everyRow, 0},
        {"RLE8 256 x 256 left empty by a few codes", 256, 256, 8, 1, fewRuns, 0},
        {"RLE8 4096 x 4096 left empty by a few codes", 4096, 4096, 8, 1, fewRuns, -1},
        {"RLE8 3121 x 11527 from a kilobyte", 3121, 11527, 8, 1, kilobyte, -1},
        {"RLE4 2000 x 2000 left empty by a few codes", 2000, 2000, 4, 2, fewRuns, -1},
    };
    for (const auto& c : cases) {
        Decoded d(test::MakeBitmap(c.width, c.height, c.bits, c.compression, palette, c.runs));
        EXPECT_EQ(d.result, c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(d.image.width, c.width) << c.name;
        }
    }
}

TEST(ImageDecodeTest, ACompressedCompanionAlphaIsRefused)
{
    test::PngSpec rgb;
    rgb.width = 4, rgb.height = 4, rgb.pixels.assign(4 * 4 * 3, 100);
    const std::vector<uint8_t> colourFile = test::EncodePng(rgb);
    Bytes dxt = DdsHeader(4, 4, 0x1007, 4, 0x31545844, 0, {});
    // One complete 8-byte block is all that 4 x 4 pixels need, so the companion is refused for
    // being compressed and not for being cut short.
    dxt.raw(std::vector<uint8_t>(8, 0xFF));
    BaseImage colour{}, alpha{};
    // The result is 1, distinct from both 0 and -1: the colour picture is kept and the alpha image
    // stays empty.
    EXPECT_EQ(LoadBaseImageFromMemory(colourFile.data(), colourFile.size(), dxt.data.data(), dxt.data.size(), colour, alpha, 1), 1);
    EXPECT_NE(colour.pixels, nullptr);
    EXPECT_EQ(alpha.pixels, nullptr);
    // These images are not held in a Decoded, so the one that has pixels is released by hand.
    ReleaseBaseImage(colour);
}

}  // namespace
