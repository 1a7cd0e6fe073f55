// image_codecs.h - the stream reader every picture decoder uses, and the
// decoders and writer that go through the platform's picture libraries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/image_decode.h"
#include "engine/platform/codec/picture_codecs.h"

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

