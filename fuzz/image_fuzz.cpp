// Fuzz target: the picture decoders (bitmap, JPEG, PNG, raw BGRA, TGA, DDS)
// on arbitrary bytes. A decoded picture must describe its own pixel block:
// every pixel is read once through the layout conversion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/graphics/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BaseImage image{};
    if (ReadBaseImageFromMemory(data, size, image) != 0) return 0;
    if (!image.compressedFormat) {
        const int64_t rowBytes = static_cast<int64_t>(image.width) * image.color.pixelBytes;
        if (image.pitch < rowBytes || static_cast<int64_t>(image.pitch) * image.height > image.pixelBytesTotal) std::abort();
        ColorData argb;
        MakeA8R8G8B8ColorData(argb);
        std::vector<uint8_t> out(static_cast<size_t>(image.width) * 4);
        for (int y = 0; y < image.height; ++y) {
            ConvertBaseImage(image.pixels, image.pitch, image.color, out.data(), image.width * 4, argb, 0, y, image.width, 1,
                             y & 1 ? Dither::Ordered : Dither::Carry);
        }
        MirrorBaseImage(image);
    }
    ReleaseBaseImage(image);
    return 0;
}
