// picture_files.h - small picture files made in the tests: PNG and JPEG
// through the libraries' encoders, bitmaps and TGA by hand.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace test {

// Builds complete picture files in memory and returns their bytes, so a test can choose exact
// pixels, palettes and format options without stored files. PNG and JPEG data go through libpng
// and libjpeg, which need their settings in a fixed order before the first row is written. Bitmaps
// are assembled byte by byte with a chaining little-endian writer that patches offsets and sizes
// once they are known. A further helper turns a colour function into a pixel array and passes it
// to the PNG encoder.
struct PngSpec {
    int width = 0, height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    std::vector<uint8_t> pixels;          // rows packed as libpng expects them (big-endian 16-bit samples)
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;    // tRNS: alpha per palette entry, or the grey / RGB key as 16-bit values
    bool interlaced = false;
};

inline std::vector<uint8_t> EncodePng(const PngSpec& spec)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so a refused header or palette yields an empty
    // vector rather than a partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, png_size_t n) {
            // libpng hands over the file in pieces, in file order; appending each one to the
            // vector registered as the io pointer joins them up.
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.depth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.transparency.empty()) {
        // A palette picture takes one alpha per palette entry, and entries beyond the list stay
        // opaque. Other colour types name a single key colour instead.
        if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
        } else {
            png_color_16 key{};
            // Grey and red both take the first value, since libpng reads only the fields that suit
            // the colour type.
            key.gray = spec.transparency[0];
            key.red = spec.transparency[0];
            key.green = spec.transparency.size() > 1 ? spec.transparency[1] : 0;
            key.blue = spec.transparency.size() > 2 ? spec.transparency[2] : 0;
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    // This writes out the header, palette and transparency set above, so those calls have to come
    // first.
    png_write_info(png, info);
    // The row stride is derived from the data: 12 bytes for a 2 x 2 RGB picture give 6 per row.
    // The height must therefore not be zero, and pixels must hold whole rows.
    const size_t rowBytes = spec.pixels.size() / static_cast<size_t>(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y) rows.push_back(const_cast<uint8_t*>(spec.pixels.data()) + rowBytes * y);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG of the given RGB (3 components), grey (1) or CMYK (4) rows at quality
// 100, either baseline or progressive; CMYK as Adobe's tools write it (with
// their marker, inks stored inverted) or plain.
struct JpegCmyk {
    // Looked at only for four components, whereas progressive applies to any component count.
    bool adobe = false;
    bool progressive = false;
};
inline std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                       JpegCmyk cmyk = {})
{
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    // The standard handler ends the process on a fatal libjpeg error, so there is no failure
    // result to check for.
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    // Must be set before jpeg_set_defaults, which picks the file's colour space from it. Any count
    // other than 3 or 4 is treated as grey.
    c.in_color_space = components == 4 ? JCS_CMYK : components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (components == 4) {
        jpeg_set_colorspace(&c, cmyk.adobe ? JCS_YCCK : JCS_CMYK);
        // jpeg_set_colorspace sets this flag itself, so the override has to follow it. The samples
        // are passed on as given; any inversion must already be in the pixels.
        c.write_Adobe_marker = cmyk.adobe ? TRUE : FALSE;
    }
    // The scan script depends on the components and colour space, so it is made after both are
    // settled.
    if (cmyk.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Rows are tightly packed, and jpeg_write_scanlines advances next_scanline, which moves
        // this pointer and ends the loop.
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + static_cast<size_t>(c.next_scanline) * width * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The size is final only after jpeg_finish_compress. libjpeg allocated the buffer and leaves
    // it to the caller, hence the copy and then the free.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    free(buffer);
    return out;
}

// Little-endian writers for the hand-made formats.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u8(uint32_t v) { data.push_back(static_cast<uint8_t>(v)); return *this; }
    // Low byte first: 0x1234 is stored as 34 12. Higher bits are dropped by the cast in u8.
    Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    // The terminating zero is not written.
    Bytes& text(const char* s) { while (*s) u8(static_cast<uint8_t>(*s++)); return *this; }
    Bytes& raw(const std::vector<uint8_t>& v) { data.insert(data.end(), v.begin(), v.end()); return *this; }
    // Overwrites four bytes already present and never grows the vector, so at + 3 must lie inside
    // it.
    void PutU32(size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) data[at + k] = static_cast<uint8_t>(v >> (8 * k)); }
};

// A bitmap: file header, 40-byte information header, the palette entries
// (blue, green, red), optional bit-field masks, then the pixel data as given.
inline std::vector<uint8_t> MakeBitmap(int width, int height, int bits, uint32_t compression,
                                       const std::vector<uint32_t>& palette, const std::vector<uint8_t>& data,
                                       const std::vector<uint32_t>& masks = {})
{
    Bytes b;
    // Placeholders for the file size at offset 2, the reserved field at 6 and the pixel data
    // offset at 10; the first and last are patched below.
    b.text("BM").u32(0).u32(0).u32(0);
    b.u32(40).u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height)).u16(1).u16(static_cast<uint32_t>(bits));
    b.u32(compression).u32(static_cast<uint32_t>(data.size())).u32(2835).u32(2835).u32(static_cast<uint32_t>(palette.size())).u32(0);
    for (const uint32_t m : masks) b.u32(m);
    for (const uint32_t e : palette) b.u32(e);
    // Taken before the pixels are appended, so the length so far is their offset: 14 + 40 + 2 * 4
    // = 62 with two palette entries and no masks.
    b.PutU32(10, static_cast<uint32_t>(b.data.size()));
    b.raw(data);
    b.PutU32(2, static_cast<uint32_t>(b.data.size()));
    return b.data;
}

// An RGB picture whose pixel (x, y) is colour(x, y), written as PNG.
template <typename Colour>
std::vector<uint8_t> RgbPng(int width, int height, Colour colour, bool withAlpha = false)
{
    PngSpec spec;
    spec.width = width, spec.height = height;
    spec.colorType = withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);   // 0xAARRGGBB
            spec.pixels.push_back(static_cast<uint8_t>(c >> 16));
            spec.pixels.push_back(static_cast<uint8_t>(c >> 8));
            spec.pixels.push_back(static_cast<uint8_t>(c));
            // PNG stores alpha after blue, although it is the top byte of the colour; without
            // alpha that byte is ignored.
            if (withAlpha) spec.pixels.push_back(static_cast<uint8_t>(c >> 24));
        }
    }
    return EncodePng(spec);
}

}  // namespace test
