// d3d9_formats.cpp - the device's formats: sizes, row layouts, the checks of
// locked and copied rectangles, and uploads of Direct3D-format pixels into
// the RGBA8 textures every colour surface is kept in.
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_internal.h"

#include <algorithm>
#include <vector>

namespace d3d9gl {

bool IsColourFormat(D3DFormat format)
{
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case kFmtR8G8B8:
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool IsDepthFormat(D3DFormat format)
{
    return format == kFmtD16 || format == kFmtD24X8 || format == kFmtD24S8 || format == kFmtD32;
}

uint32_t RowPitch(D3DFormat format, uint32_t width)
{
    if (D3DFormatIsCompressed(format)) return std::max(1u, (width + 3) / 4) * (format == kFmtDxt1 ? 8 : 16);
    return width * static_cast<uint32_t>(D3DFormatBytesPerPixel(format));
}

uint32_t RowCount(D3DFormat format, uint32_t height)
{
    return D3DFormatIsCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
}

GLenum CompressedFormat(D3DFormat format)
{
    switch (format) {
    case kFmtDxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case kFmtDxt2:
    case kFmtDxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

size_t LockOffset(D3DFormat format, uint32_t pitch, const D3DRect& rect)
{
    if (D3DFormatIsCompressed(format)) {
        return static_cast<size_t>(rect.top / 4) * pitch + static_cast<size_t>(rect.left / 4) * (format == kFmtDxt1 ? 8 : 16);
    }
    return static_cast<size_t>(rect.top) * pitch + static_cast<size_t>(rect.left) * D3DFormatBytesPerPixel(format);
}

bool RectInside(const D3DRect& rect, uint32_t width, uint32_t height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.right <= static_cast<int64_t>(width) &&
           rect.bottom <= static_cast<int64_t>(height) && rect.left < rect.right && rect.top < rect.bottom;
}

void UploadPixels(GLuint texture, uint32_t level, D3DFormat format, int x, int y, uint32_t width,
                  uint32_t height, const uint8_t* bytes, uint32_t pitch)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int bpp = D3DFormatBytesPerPixel(format);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bpp ? static_cast<GLint>(pitch / bpp) : 0);
    std::vector<uint8_t> converted;
    GLenum layout = GL_BGRA, type = GL_UNSIGNED_BYTE;
    const void* data = bytes;
    switch (format) {
    case kFmtA8R8G8B8:
        break;
    case kFmtX8R8G8B8:
    case kFmtX1R5G5B5: {
        // The unused bits read as opaque.
        converted.assign(bytes, bytes + static_cast<size_t>(pitch) * height);
        for (uint32_t row = 0; row < height; ++row) {
            uint8_t* line = converted.data() + static_cast<size_t>(row) * pitch;
            for (uint32_t col = 0; col < width; ++col) {
                if (format == kFmtX8R8G8B8) line[col * 4 + 3] = 0xFF;
                else line[col * 2 + 1] |= 0x80;
            }
        }
        data = converted.data();
        if (format == kFmtX1R5G5B5) type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        break;
    }
    case kFmtR8G8B8: layout = GL_BGR; break;
    case kFmtR5G6B5: layout = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case kFmtA1R5G5B5: type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case kFmtA4R4G4B4: type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    default: break;
    }
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), x, y, static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), layout, type, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

D3DColorValue ColorOf(D3DColor color)
{
    return {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
            ((color >> 24) & 0xFF) / 255.0f};
}

D3DMatrix Identity()
{
    D3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

D3DCaps FixedFunctionCaps()
{
    D3DCaps caps{};
    caps.vertexShaderVersion = 0;   // no shader model 2: the engine takes the fixed-function path
    caps.pixelShaderVersion = 0;
    caps.maxTextureWidth = caps.maxTextureHeight = 8192;
    caps.primitiveMiscCaps = 1u << 11;
    caps.maxActiveLights = kMaxLights;
    caps.maxAnisotropy = 16;
    return caps;
}

void AttachColour(GLuint framebuffer, GLenum target, GLuint texture)
{
    glBindFramebuffer(target, framebuffer);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

}  // namespace d3d9gl
