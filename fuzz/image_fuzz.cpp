// Fuzz target: the picture decoders (bitmap, JPEG, PNG, raw BGRA, TGA, DDS)
// on arbitrary bytes, as a picture and its companion alpha picture: the first
// two bytes say where the companion starts. A decoded picture must describe
// its own pixel block: every pixel of both is read once through the layout
// conversion, as the texture upload reads them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/graphics/image_decode.h"

namespace {

void ReadEveryPixel(BaseImage& image)
{
    if (image.compressedFormat) return;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t split = 2 + std::min<size_t>(size - 2, static_cast<size_t>(data[0] | (data[1] << 8)));
    BaseImage colour{}, alpha{};
    const bool withCompanion = split < size;
    const int result = LoadBaseImageFromMemory(data + 2, split - 2, withCompanion ? data + split : nullptr,
                                               withCompanion ? size - split : 0, colour, alpha, 1);
    if (result < 0) return 0;
    ReadEveryPixel(colour);
    if (alpha.pixels) ReadEveryPixel(alpha);
    ReleaseBaseImage(colour);
    ReleaseBaseImage(alpha);
    return 0;
}
