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

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/graphics/image_decode.h"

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
// Writes rows [top, bottom) of an image's first texture piece from its left
// edge, rowBytes of each, taken sourcePitch bytes apart from source: false
// without such a piece or when its texture cannot be written.
bool WriteImageRows(Handle image, int top, int bottom, int width, const uint8_t* source, size_t sourcePitch, size_t rowBytes);
int DeleteImage(Handle image);                  // 0 or -1
void DeleteAllImages();
int SetTransparentColor(int red, int green, int blue);   // 0
int GetImageSize(Handle image, int& width, int& height); // 0 or -1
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
