// picture_codecs.h - the picture formats that go through libjpeg and libpng.
#pragma once

#include <cstdint>

#include "engine/graphics/image_decode.h"

int DecodeJpeg(StreamData& stream, BaseImage& out);   // 0, or -1 for data it cannot decode
int DecodePng(StreamData& stream, BaseImage& out);

// Writes 32-bit blue, green, red, alpha rows as an RGB PNG file; false on failure.
bool WritePngFile(const char* path, int width, int height, const uint8_t* bgra, int pitch);
