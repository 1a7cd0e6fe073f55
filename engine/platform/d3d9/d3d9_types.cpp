// d3d9_types.cpp - what the device's format numbers mean, the same for
// every device behind the interface.
#include "engine/platform/d3d9/d3d9_types.h"

int D3DFormatBytesPerPixel(D3DFormat format)
{
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case kFmtD32:
    case kFmtD24S8:
    case kFmtD24X8:
        return 4;
    case kFmtR8G8B8:
        return 3;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtD16:
        return 2;
    default:
        return 0;
    }
}

bool D3DFormatIsCompressed(D3DFormat format)
{
    return format == kFmtDxt1 || format == kFmtDxt2 || format == kFmtDxt3 || format == kFmtDxt4 ||
           format == kFmtDxt5;
}
