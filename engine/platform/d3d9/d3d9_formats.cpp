// d3d9_formats.cpp - the device's formats: sizes, row layouts, the checks of
// locked and copied rectangles, uploads of Direct3D-format pixels into the
// RGBA8 textures every colour surface is kept in, and a surface's pixels
// where it is drawn at another size.
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <utility>

namespace d3d9gl {

// These seven formats are the ones ToRgba and UploadPixels have cases for. A format added here
// needs a case in both, or OpenGL ES would upload it as transparent black.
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
    // A partly covered block still takes its full bytes: a kFmtDxt1 row of width 5 is (5 + 3) / 4
    // = 2 blocks, 16 bytes. The max matters only for width 0, which counts as one block.
    if (D3DFormatIsCompressed(format)) return std::max(1u, (width + 3) / 4) * (format == kFmtDxt1 ? 8 : 16);
    return width * static_cast<uint32_t>(D3DFormatBytesPerPixel(format));
}

uint32_t RowCount(D3DFormat format, uint32_t height)
{
    return D3DFormatIsCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
}

// The default also catches uncompressed formats, so the caller must know the format is compressed.
// kFmtDxt2 shares a case with kFmtDxt3 because their blocks are laid out alike and differ only in
// whether the colour is premultiplied by alpha.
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
        // The divisions round down to the block holding the corner. In kFmtDxt1 with a pitch of
        // 32, left 8 and top 4 give 1 * 32 + 2 * 8 = 48, and left 10 gives the same offset.
        return static_cast<size_t>(rect.top / 4) * pitch + static_cast<size_t>(rect.left / 4) * (format == kFmtDxt1 ? 8 : 16);
    }
    return static_cast<size_t>(rect.top) * pitch + static_cast<size_t>(rect.left) * D3DFormatBytesPerPixel(format);
}

bool RectInside(const D3DRect& rect, uint32_t width, uint32_t height)
{
    // The right and bottom edges are exclusive, so they may equal the size. Widening to int64_t
    // keeps the comparison signed; against a uint32_t a negative edge would turn into a huge
    // positive one.
    return rect.left >= 0 && rect.top >= 0 && rect.right <= static_cast<int64_t>(width) &&
           rect.bottom <= static_cast<int64_t>(height) && rect.left < rect.right && rect.top < rect.bottom;
}

namespace {

// An n-bit channel as 8 bits, rounded as OpenGL converts a normalized value.
uint8_t Widen(uint32_t value, uint32_t bits)
{
    const uint32_t top = (1u << bits) - 1;
    // Adding top before dividing by 2 * top rounds to nearest. For 5 bits, 16 gives (8160 + 31) /
    // 62 = 132, where plain truncation of 16 * 255 / 31 would give 131; 0 and top map to 0 and 255
    // exactly.
    return static_cast<uint8_t>((value * 255 * 2 + top) / (2 * top));
}

// One Direct3D-format pixel as R, G, B, A bytes (the unused bits of X formats read as opaque).
void ToRgba(D3DFormat format, const uint8_t* p, uint8_t* out)
{
    // The 16-bit formats are stored low byte first; building the word from bytes also avoids an
    // unaligned read.
    const uint32_t word = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
        out[3] = format == kFmtX8R8G8B8 ? 0xFF : p[3];
        break;
    case kFmtR8G8B8: out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 0xFF; break;
    case kFmtR5G6B5:
        out[0] = Widen(word >> 11, 5), out[1] = Widen((word >> 5) & 63, 6), out[2] = Widen(word & 31, 5), out[3] = 0xFF;
        break;
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
        out[0] = Widen((word >> 10) & 31, 5), out[1] = Widen((word >> 5) & 31, 5), out[2] = Widen(word & 31, 5);
        // The conditional applies to the whole "or": X1R5G5B5 is opaque whatever its top bit,
        // while A1R5G5B5 takes 0xFF or 0 from it.
        out[3] = format == kFmtX1R5G5B5 || (word & 0x8000) ? 0xFF : 0;
        break;
    case kFmtA4R4G4B4:
        out[0] = Widen((word >> 8) & 15, 4), out[1] = Widen((word >> 4) & 15, 4), out[2] = Widen(word & 15, 4);
        out[3] = Widen(word >> 12, 4);
        break;
    default: out[0] = out[1] = out[2] = out[3] = 0; break;
    }
}

}  // namespace

void SwapRedBlue(uint8_t* pixels, size_t count)
{
    // The count is in pixels, not bytes; a second call restores the original order.
    for (size_t i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

// The level's storage must already exist, since glTexSubImage2D only overwrites. x and y place the
// region in the texture, while bytes points at the region's own first pixel. The texture stays
// bound on the active unit afterwards.
void UploadPixels(bool es, GLuint texture, uint32_t level, D3DFormat format, int x, int y, uint32_t width,
                  uint32_t height, const uint8_t* bytes, uint32_t pitch)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows can end on any byte, as RowPitch adds no padding; the default alignment of 4 would make
    // OpenGL skip bytes between such rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (es) {
        // OpenGL ES takes RGBA bytes into an RGBA8 texture and nothing else.
        const int bpp = D3DFormatBytesPerPixel(format);
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (uint32_t row = 0; row < height; ++row) {
            const uint8_t* line = bytes + static_cast<size_t>(row) * pitch;
            uint8_t* out = &rgba[static_cast<size_t>(row) * width * 4];
            for (uint32_t col = 0; col < width; ++col) ToRgba(format, line + col * bpp, out + col * 4);
        }
        // The converted rows are packed at exactly width pixels, so the source pitch must not
        // apply to them.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), x, y, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return;
    }
    const int bpp = D3DFormatBytesPerPixel(format);
    // OpenGL counts the row length in pixels, so a pitch of 256 bytes at 4 bytes a pixel becomes
    // 64. The pitch must therefore be a whole number of pixels. A format without a pixel size
    // gives 0, avoiding a division by zero.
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
                // Alpha is the fourth byte of a 32-bit pixel, but only the top bit of the second
                // byte in X1R5G5B5, hence 0x80 there.
                if (format == kFmtX8R8G8B8) line[col * 4 + 3] = 0xFF;
                else line[col * 2 + 1] |= 0x80;
            }
        }
        data = converted.data();
        if (format == kFmtX1R5G5B5) type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        break;
    }
    case kFmtR8G8B8: layout = GL_BGR; break;
    // Red sits in the top bits here, which is the plain RGB packing; the _REV types below start
    // from the lowest bits, where BGRA puts blue.
    case kFmtR5G6B5: layout = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case kFmtA1R5G5B5: type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case kFmtA4R4G4B4: type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    default: break;
    }
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), x, y, static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), layout, type, data);
    // The row length is context state and would skew any later upload that expects packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

D3DColorValue ColorOf(D3DColor color)
{
    // The packed colour holds alpha in its top byte, but the result is in r, g, b, a order:
    // 0x80FF0000 becomes 1, 0, 0 and about 0.502.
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
    // The same constant sizes the device's light arrays, so the reported limit and the storage
    // change together.
    caps.maxActiveLights = kMaxLights;
    caps.maxAnisotropy = 16;
    return caps;
}

void AttachColour(GLuint framebuffer, GLenum target, GLuint texture)
{
    // The framebuffer stays bound to the target on return, so a caller that needs the former
    // binding must set it again.
    glBindFramebuffer(target, framebuffer);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

}  // namespace d3d9gl

// A surface drawn at another size than its own (its pixels): the sizes and
// rectangles in pixels.
bool D3D9Device::Backend::IsScaled(const D3D9Surface* surface)
{
    // The width alone decides, so pixelWidth_ and pixelHeight_ must be set and cleared together.
    // Null counts as unscaled, but PixelWidth and PixelHeight then read the surface, so they need
    // a real one.
    return surface && surface->s_->pixelWidth_ != 0;
}

uint32_t D3D9Device::Backend::PixelWidth(const D3D9Surface* surface)
{
    return IsScaled(surface) ? surface->s_->pixelWidth_ : surface->width_;
}

uint32_t D3D9Device::Backend::PixelHeight(const D3D9Surface* surface)
{
    return IsScaled(surface) ? surface->s_->pixelHeight_ : surface->height_;
}

D3DRect D3D9Device::Backend::ToPixels(const D3D9Surface* surface, const D3DRect& rect)
{
    if (!IsScaled(surface)) return rect;
    const double sx = static_cast<double>(surface->s_->pixelWidth_) / surface->width_;
    const double sy = static_cast<double>(surface->s_->pixelHeight_) / surface->height_;
    // Edges are rounded rather than sizes, so rectangles that share an edge still meet: with 640
    // units stored as 1000 pixels, edge 101 becomes 158 for both neighbours. When the storage is
    // smaller, a thin rectangle can become empty: at half size, 1 to 2 becomes 1 to 1.
    return D3DRect{static_cast<int32_t>(std::lround(rect.left * sx)), static_cast<int32_t>(std::lround(rect.top * sy)),
                   static_cast<int32_t>(std::lround(rect.right * sx)), static_cast<int32_t>(std::lround(rect.bottom * sy))};
}
