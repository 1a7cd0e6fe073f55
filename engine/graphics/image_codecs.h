// image_codecs.h - the decoders that go through libjpeg and libpng, and the
// stream reader every decoder uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/image_decode.h"

// Whole reads and absolute seeks over a StreamData.
class ImageStreamReader {
public:
    explicit ImageStreamReader(StreamData& stream) : stream_(stream) {}
    bool Read(void* buffer, size_t bytes);   // all of them, or false
    bool Seek(int64_t position);
    int64_t Tell();
    int64_t Size();

private:
    StreamData& stream_;
};

int DecodeJpeg(StreamData& stream, BaseImage& out);
int DecodePng(StreamData& stream, BaseImage& out);

// Writes 32-bit blue, green, red, alpha rows as an RGB PNG file; false on failure.
bool WritePngFile(const char* path, int width, int height, const uint8_t* bgra, int pitch);
