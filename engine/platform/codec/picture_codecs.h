// picture_codecs.h - the picture formats that go through libjpeg and libpng.
//
// The decoders know nothing of the engine's streams, picture records or
// allocator: they read through a PictureSource, allocate the pixel block
// through the caller's PictureMemory and describe what they made in a
// DecodedPicture, which the picture layer turns into its own record.
#pragma once

#include "engine/platform/system/paths.h"

#include <cstddef>
#include <cstdint>

// The largest side a decoder accepts (a larger picture fails its load).
constexpr int kMaxImageSide = 16384;
// The most pixels any picture may declare: a decoder allocates its pixel
// block before the data that fills it is read (run-length and compressed data
// can describe a huge picture in a few bytes).
constexpr int64_t kMaxImagePixels = 8192LL * 8192;

// Reads and absolute seeks over the caller's data.
class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual size_t ReadSome(void* buffer, size_t bytes) = 0;   // bytes read, 0 at the end
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    bool Read(void* buffer, size_t bytes) { return bytes == 0 || ReadSome(buffer, bytes) == bytes; }   // all of them
};

struct PictureMemory {
    void* (*allocate)(size_t bytes, const char* what);
    void (*release)(void* block);
};

enum class PictureLayout {
    Grey8,      // one byte a pixel
    Palette8,   // one byte a pixel, indexing `palette`
    Bgr24,      // blue, green, red in memory
    Bgra32,     // blue, green, red, alpha in memory
};

struct DecodedPicture {
    PictureLayout layout;
    int32_t width, height;
    int32_t pitch;              // bytes a row; rows top to bottom, no padding past the pixels
    uint8_t* pixels;            // from PictureMemory::allocate, the caller's to release
    uint8_t palette[256][4];    // Palette8: blue, green, red, 0
};

// 0, or -1 for data the decoder does not recognise or cannot decode (nothing
// is then left allocated). The source is at the picture's start.
int DecodeJpeg(PictureSource& source, const PictureMemory& memory, DecodedPicture& out);
int DecodePng(PictureSource& source, const PictureMemory& memory, DecodedPicture& out);

// Writes 32-bit blue, green, red, alpha rows as an RGB PNG file; false on failure.
bool WritePngFile(const NativePath& path, int width, int height, const uint8_t* bgra, int pitch);
