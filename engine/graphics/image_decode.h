// image_decode.h - pictures in memory: pixel layouts, the decoders and the
// conversion between layouts.
//
// A BaseImage is a decoded picture: its ColorData (the pixel layout), its
// size, pitch and pixel block (rows top to bottom, owned, through
// EngineAlloc). The decoders, tried in a fixed order on a stream positioned at
// its start, are: bitmap, JPEG, PNG, raw BGRA, TGA, DDS. Every size, offset,
// count and index read from a picture is checked: damaged data fails the
// decode, never reads or writes outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/file/stream.h"
#include "engine/platform/codec/picture_codecs.h"   // kMaxImageSide, kMaxImagePixels

struct ColorData {
    uint16_t bitDepth;        // 8 (palette or grey), 16, 24, 32; 4 or 8 for DXT1 / DXT2-5
    uint8_t pixelBytes;
    uint8_t reserved;
    uint8_t redWidth, greenWidth, blueWidth, alphaWidth;
    uint8_t redShift, greenShift, blueShift, alphaShift;
    uint32_t redMask, greenMask, blueMask, alphaMask;
    uint32_t spareMask;
    uint8_t palette[256][4];  // blue, green, red, 0
    uint8_t spareShift, spareWidth;
    int32_t compressedFormat; // always 0 here; see BaseImage
};

struct BaseImage {
    ColorData color;
    int32_t compressedFormat; // 0 none, 1-5 DXT1-DXT5
    int32_t width, height;
    int32_t pitch;            // 0 for compressed data
    uint8_t* pixels;
    int32_t mipCount;         // levels stored (the first included), 0 without mip maps
    int32_t pixelBytesTotal;  // size of the pixel block (all levels)
};

// The standard layouts.
void MakePaletteColorData(ColorData& color);
void MakeGreyColorData(ColorData& color);
void MakeFullColorData(ColorData& color);       // 24-bit: blue, green, red in memory
void MakeX8R8G8B8ColorData(ColorData& color);
void MakeA8R8G8B8ColorData(ColorData& color);
void MakeColorDataFromMasks(ColorData& color, int bitDepth, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
// True for the 8-bit layouts whose pixels index the palette (palette, grey).
bool IsPaletteLayout(const ColorData& color);

// 0: colour and companion alpha decoded; 1: colour only; -1: failure.
// alphaRule 0 looks for the companion ("_a" before the extension), 1 only
// when an alpha memory block is given, anything else never.
int LoadBaseImage(const char* fileName, BaseImage& colour, BaseImage& alpha, int alphaRule);
int LoadBaseImageFromMemory(const void* data, size_t size, const void* alphaData, size_t alphaSize, BaseImage& colour,
                            BaseImage& alpha, int alphaRule);
int ReadBaseImage(const char* fileName, BaseImage& out);                 // 0 or -1
int ReadBaseImageFromMemory(const void* data, size_t size, BaseImage& out);
int ReadBaseImageFromStream(StreamData& stream, BaseImage& out);
void ReleaseBaseImage(BaseImage& image);
// The name of the companion alpha picture: "_a" before the last ".", or at the end.
void CompanionAlphaName(const char* name, char* out, size_t outSize);

enum class Dither { None, Ordered, Carry };
// Converts the rectangle (x, y, width, height) of the source into the
// destination's top-left, pixel by pixel and channel by channel.
void ConvertBaseImage(const uint8_t* source, int sourcePitch, const ColorData& sourceColor, uint8_t* dest, int destPitch,
                      const ColorData& destColor, int x, int y, int width, int height, Dither dither = Dither::None);
// One channel value of width `from` bits as `to` bits (widening maps the
// maximum to the maximum, narrowing drops the low bits).
uint32_t ConvertChannel(uint32_t value, int from, int to);
int MirrorBaseImage(BaseImage& image);   // 0, or -1 for an empty picture

// Decoders: each gets a stream at its start and a zeroed picture, and returns
// 0 when it recognised and decoded the data; the built-in ones are tried in
// turn (bitmap, JPEG, PNG, raw BGRA, TGA, DDS).
using ImageDecoderFunction = int (*)(StreamData& stream, BaseImage& out);
