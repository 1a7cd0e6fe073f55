// image.h - image handles: pictures held as sets of power-of-two textures.
//
// LoadImageFile decodes a picture (and its companion alpha picture) and cuts
// it into texture pieces (SplitImageLength per side); every handle made from
// the same picture shares one reference-counted TextureSet. The format of the
// textures follows the picture's role: DXT data, draw target, alpha channel,
// alpha test (the transparent colour in force at creation is cut out), or
// plain colour. Files are remembered so that the pictures can be reloaded
// after the device is re-created.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/graphics/image_decode.h"
#include "engine/platform/d3d9/d3d9_device.h"

struct TexturePiece {
    D3D9Texture* texture;
    D3D9Surface* surface;          // level 0
    int32_t x, y;                  // inside the picture
    int32_t coveredWidth, coveredHeight;
    int32_t textureWidth, textureHeight;
};

struct TextureSet {
    int32_t referenceCount;
    bool alphaChannel;
    bool alphaTest;
    // Some texel may hold alpha 0 (so an alpha test can discard): set by the
    // uploads; DXT data, draw targets and textures larger than their picture
    // always count. Without such texels the test passes everywhere.
    bool zeroAlphaTexels;
    bool drawTarget;
    bool defaultPool;
    int32_t mipLevels;
    int32_t bitDepth;              // 16 or 32
    int32_t compressedFormat;      // 0, or 1-5 for DXT1-DXT5
    D3DFormat format;
    uint32_t transparentColour;    // 0x00RRGGBB in force at creation
    int32_t width, height;
    int32_t pieceCount;
    TexturePiece* pieces;
};

// How one piece is drawn for a handle's area.
struct PieceDrawInfo {
    TexturePiece* piece;
    int32_t offsetX, offsetY;      // the piece inside the handle's area
    int32_t areaX, areaY;          // the area inside the piece
    int32_t width, height;         // covered pixels
    float left, right, top, bottom;
    float u0, u1, v0, v1;
    bool aboveDiagonal[4];         // top-left, top-right, bottom-left, bottom-right
};

struct ImageRecord {
    int32_t checkCount;
    Handle handle;
    TextureSet* textureSet;
    Handle movie;                  // -1: none
    int32_t* sourceFile;           // reference count, then the full path; null when not from a file
    int32_t loadArguments[2];
    int32_t areaX, areaY;
    int32_t width, height;
    int32_t drawCount;
    PieceDrawInfo* draws;
};

Handle LoadImageFile(const char* fileName, int flag);   // handle or -1
// An image from decoded pictures (alpha: the companion, or null).
Handle CreateImageFromBaseImage(const BaseImage& picture, const BaseImage* alpha);
// New pixels of the picture's size for an image made so (after the device
// was made anew, its textures empty); 0, or -1 for another size or no image.
int UploadImagePixels(Handle image, const BaseImage& picture, const BaseImage* alpha);
// An empty picture that can be drawn into (SelectDrawTarget), never cut.
Handle MakeDrawTargetImage(int width, int height, bool withAlpha);
// A one-piece 16-bit picture for glyph cells: the alpha role for
// anti-aliased fonts, the alpha-test role otherwise.
Handle MakeGlyphCacheImage(int width, int height, bool antiAliased);
int DeleteImage(Handle image);                  // 0 or -1
void DeleteAllImages();
int SetTransparentColor(int red, int green, int blue);   // 0
int GetImageSize(Handle image, int& width, int& height); // 0 or -1
ImageRecord* GetImageRecord(Handle image);      // null for an invalid handle
int RememberImageFile(Handle image, const char* fileName);
int ShareImageFile(Handle image, Handle from);  // from -1 clears
void ReloadImagesFromFiles();
// Device re-creation: textures go before the device, come back after it.
void ReleaseImageTextures();
int RecreateImageTextures();
// Graphics start: the transparent colour back to black.
void ResetImageSettings();

// The piece lengths of one side (see image.cpp): maxTexture the device's
// limit, screenWidth the screen's width, overrideSet an engine limit in force.
std::vector<int> SplitImageLength(int length, bool noSplit, int maxTexture, int screenWidth, bool overrideSet = false);
// The texture layout of a device format (uncompressed formats).
bool ColorDataForFormat(D3DFormat format, ColorData& color);
