// picture_codecs.cpp - JPEG through libjpeg and PNG through libpng, both read
// through a PictureSource, and PNG files written. Library errors jump
// back into the decoder, which frees what it allocated and fails.
#include "engine/platform/codec/picture_codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>   // after jpeglib.h, which it needs
#include <png.h>

#include "engine/platform/system/plain_file.h"

namespace {

// ---- JPEG --------------------------------------------------------------------------

struct JpegError {
    // Must stay the first member: libjpeg hands back a pointer to this part alone, and
    // JpegErrorExit casts it to JpegError to reach `jump`.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    // The value 1 makes the setjmp in DecodeJpeg return nonzero and so enter its clean-up branch.
    // libjpeg requires that error_exit does not return.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

// Warnings pass unheard, but for one: compressed data that stops short of the
// picture's last block. The library would make up every block after it, so a
// few hundred bytes declaring 8192 x 8192 pixels would cost a full decode of
// invented data; such a file is damaged and is refused like a cut one.
void JpegWarning(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_HIT_MARKER) info->err->error_exit(info);
}

// Lets the decoder's own checks fail by the same route as the library's errors, so one clean-up
// branch serves both. The setjmp in DecodeJpeg must have run before this is called.
[[noreturn]] void JpegFail(j_decompress_ptr info)
{
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    std::abort();   // error_exit jumps back into the decoder
}

// The source manager: a 4096-byte buffer filled from the stream; the bytes
// available are those from the position at the start to the stream's end.
struct JpegSource {
    jpeg_source_mgr base;
    PictureSource* stream;
    // Bytes not yet taken from the stream; those still waiting in `buffer` are already subtracted.
    int64_t remaining;
    JOCTET buffer[4096];
};

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

boolean JpegFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    // With 5000 bytes remaining, the calls ask for 4096, then 904, then 0, and that last one fails
    // the decode below.
    const size_t want = static_cast<size_t>(std::min<int64_t>(source->remaining, sizeof source->buffer));
    const size_t got = want ? source->stream->ReadSome(source->buffer, want) : 0;
    if (got == 0) JpegFail(info);   // a file cut short fails the decode
    source->remaining -= static_cast<int64_t>(got);
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    return TRUE;
}

// Drops what is buffered first and seeks over the rest, so a long unwanted marker is not read
// through. With 100 bytes buffered and a count of 1000, the buffer is emptied and the stream moves
// on by 900.
void JpegSkip(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    if (count <= 0) return;
    if (static_cast<size_t>(count) <= source->base.bytes_in_buffer) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= static_cast<size_t>(count);
        return;
    }
    int64_t rest = count - static_cast<int64_t>(source->base.bytes_in_buffer);
    source->base.bytes_in_buffer = 0;
    // A marker length that points past the end stops at the end; the next JpegFill then finds
    // nothing and fails the decode.
    if (rest > source->remaining) rest = source->remaining;
    source->stream->Seek(source->stream->Tell() + rest);
    source->remaining -= rest;
}

struct JpegContext {
    jpeg_decompress_struct info;
    JpegError error;
    JpegSource source;
    // Null until the block is allocated. The context owns it up to the moment it is handed over in
    // `out`.
    uint8_t* pixels = nullptr;
    std::vector<uint8_t> inks;   // one CMYK row (here, not on the stack: a library error jumps past it)
};

// ---- PNG -----------------------------------------------------------------------------

struct PngContext {
    PictureSource* stream = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr;
    // A pointer to each picture row, for png_read_image. Held here because a jump past a local
    // vector would skip its destructor.
    std::vector<png_bytep> rows;
};

void PngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    // The callback has no count to return, so a short read must be raised as an error; png_error
    // does not come back.
    if (!context->stream->Read(data, length)) png_error(png, "Read Error");
}

void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng's own blocks (rows, chunk data, the inflater): a damaged file's chunk
// may claim any length, which libpng would allocate whole before reading it.
// No block a picture needs is near this; a larger one fails the decode.
constexpr png_alloc_size_t kMaxPngBlock = 16u << 20;

png_voidp PngAllocate(png_structp, png_alloc_size_t size)
{
    // A block of exactly 16777216 bytes still passes. The picture's own pixels come from
    // PictureMemory and are not bound by this limit.
    return size <= kMaxPngBlock ? std::malloc(size) : nullptr;
}

void PngRelease(png_structp, png_voidp block)
{
    std::free(block);
}

}  // namespace

int DecodeJpeg(PictureSource& reader, const PictureMemory& memory, DecodedPicture& out)
{
    uint8_t magic[3];
    if (!reader.Read(magic, 3) || magic[0] != 0xFF || magic[1] != 0xD8 || magic[2] != 0xFF) return -1;
    reader.Seek(0);
    auto* context = new JpegContext;   // on the heap: it outlives a jump back here unchanged
    jpeg_decompress_struct& info = context->info;
    info.err = jpeg_std_error(&context->error.base);
    context->error.base.error_exit = JpegErrorExit;
    context->error.base.output_message = JpegQuiet;
    context->error.base.emit_message = JpegWarning;
    if (setjmp(context->error.jump)) {
        jpeg_destroy_decompress(&context->info);
        memory.release(context->pixels);
        delete context;
        out = DecodedPicture{};
        return -1;
    }
    jpeg_create_decompress(&info);
    const int64_t start = reader.Tell();
    context->source.stream = &reader;
    context->source.remaining = reader.Size() - start;
    context->source.base.init_source = JpegInitSource;
    context->source.base.fill_input_buffer = JpegFill;
    context->source.base.skip_input_data = JpegSkip;
    context->source.base.resync_to_restart = jpeg_resync_to_restart;
    context->source.base.term_source = JpegTermSource;
    context->source.base.bytes_in_buffer = 0;
    context->source.base.next_input_byte = nullptr;
    info.src = &context->source.base;
    jpeg_read_header(&info, TRUE);
    if (info.image_width > static_cast<JDIMENSION>(kMaxImageSide) || info.image_height > static_cast<JDIMENSION>(kMaxImageSide) ||
        static_cast<int64_t>(info.image_width) * info.image_height > kMaxImagePixels ||
        (info.num_components != 1 && info.num_components != 3 && info.num_components != 4)) {
        JpegFail(&info);
    }
    // Print tools write CMYK (or YCCK, which the library turns into CMYK):
    // read as CMYK and made RGB here. Adobe's files store the inks inverted.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (info.num_components == 4 && !cmyk) JpegFail(&info);
    if (cmyk) info.out_color_space = JCS_CMYK;
#ifdef JCS_EXTENSIONS
    if (info.num_components == 3) info.out_color_space = JCS_EXT_BGR;   // each pixel blue, green, red
#endif
    jpeg_start_decompress(&info);
    const int components = cmyk ? 3 : info.output_components;
    if (components != 1 && components != 3) JpegFail(&info);
    if (cmyk && info.output_components != 4) JpegFail(&info);
    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    const size_t pitch = static_cast<size_t>(width) * components;   // no row padding
    context->pixels = static_cast<uint8_t*>(memory.allocate(pitch * height, "jpeg"));
    if (!context->pixels) JpegFail(&info);
    context->inks.resize(cmyk ? static_cast<size_t>(width) * 4 : 0);
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = context->pixels + pitch * info.output_scanline;
        if (cmyk) {
            JSAMPROW inkRow = context->inks.data();
            jpeg_read_scanlines(&info, &inkRow, 1);
            for (int x = 0; x < width; ++x) {
                const uint8_t* ink = &context->inks[static_cast<size_t>(x) * 4];
                const int k = inverted ? ink[3] : 255 - ink[3];
                for (int c = 0; c < 3; ++c) {   // out blue, green, red from yellow, magenta, cyan
                    const int paper = inverted ? ink[2 - c] : 255 - ink[2 - c];
                    row[x * 3 + c] = static_cast<uint8_t>((paper * k + 127) / 255);
                }
            }
            continue;
        }
        jpeg_read_scanlines(&info, &row, 1);
#ifndef JCS_EXTENSIONS
        if (components == 3) {
            for (int x = 0; x < width; ++x) std::swap(row[x * 3], row[x * 3 + 2]);
        }
#endif
    }
    out = DecodedPicture{};
    out.layout = components == 1 ? PictureLayout::Grey8 : PictureLayout::Bgr24;
    out.width = width, out.height = height, out.pitch = static_cast<int32_t>(pitch);
    out.pixels = context->pixels;
    jpeg_abort_decompress(&info);   // the rest of the file (its end marker) is not needed
    jpeg_destroy_decompress(&info);
    delete context;
    return 0;
}

int DecodePng(PictureSource& reader, const PictureMemory& memory, DecodedPicture& out)
{
    uint8_t signature[8];
    if (!reader.Read(signature, 8) || png_sig_cmp(signature, 0, 8) != 0) return -1;
    auto* context = new PngContext;
    context->stream = &reader;
    context->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, context, PngError, PngWarning, nullptr, PngAllocate,
                                            PngRelease);
    if (context->png) context->info = png_create_info_struct(context->png);
    // No setjmp is in place yet, so failed creation is tested by hand. The destroy call accepts
    // null pointers.
    if (!context->png || !context->info) {
        png_destroy_read_struct(&context->png, &context->info, nullptr);
        delete context;
        return -1;
    }
    png_structp png = context->png;
    png_infop info = context->info;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&context->png, &context->info, nullptr);
        memory.release(context->pixels);
        delete context;
        out = DecodedPicture{};
        return -1;
    }
    png_set_read_fn(png, context, PngRead);
    // The signature was consumed above; without this libpng would look for it again in the bytes
    // that follow.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<int64_t>(width) * height > kMaxImagePixels) {
        png_error(png, "size");
    }
    // The filtered rows are deflated, which packs at most 1032 bytes into one:
    // a header promising more than the file can hold is refused before the
    // pixel block is allocated.
    const int64_t rawBytes = static_cast<int64_t>(height) * (1 + (static_cast<int64_t>(width) * png_get_channels(png, info) * depth + 7) / 8);
    // A 100 x 100 picture of three 8-bit channels has rows of 1 + 300 bytes, 30100 in all. A
    // 29-byte source could yield at most 29928 and is refused; 30 bytes would pass this test.
    if (rawBytes > reader.Size() * 1032) png_error(png, "size");
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_packswap(png);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Expands grey of under 8 bits to the full 0..255 range and turns a tRNS chunk into alpha. A
    // palette with transparency thus becomes four channels, while one without stays as indices.
    if ((colorType == PNG_COLOR_TYPE_GRAY && depth <= 8) || hasTransparency) png_set_expand(png);
    // Grey with alpha (its own, or a tRNS key) becomes A8R8G8B8, keeping the alpha.
    const bool grey = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (grey && (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || hasTransparency)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Must follow all the png_set calls: the row size and channel count read below then describe
    // the converted output, not the file's rows.
    png_read_update_info(png, info);
    const size_t pitch = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    // Keeps `pitch * height` and `out.pitch` within 32-bit signed range.
    if (pitch == 0 || pitch > static_cast<size_t>(INT32_MAX) / height) png_error(png, "size");
    context->pixels = static_cast<uint8_t*>(memory.allocate(pitch * height, "png"));
    if (!context->pixels) png_error(png, "memory");
    context->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) context->rows[y] = context->pixels + pitch * y;
    png_read_image(png, context->rows.data());

    const bool palette = colorType == PNG_COLOR_TYPE_PALETTE && !hasTransparency;
    out = DecodedPicture{};
    if (palette) {
        out.layout = PictureLayout::Palette8;
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) & PNG_INFO_PLTE) {
            // A file with fewer than 256 entries leaves the others zero, from the reset of `out`
            // above.
            for (int i = 0; i < count && i < 256; ++i) {
                out.palette[i][0] = entries[i].blue;
                out.palette[i][1] = entries[i].green;
                out.palette[i][2] = entries[i].red;
            }
        }
    } else if (channels == 4) {
        out.layout = PictureLayout::Bgra32;
    } else if (channels == 3) {
        out.layout = PictureLayout::Bgr24;
    } else if (channels == 1) {
        out.layout = PictureLayout::Grey8;
    } else {
        png_error(png, "channels");
    }
    out.width = static_cast<int32_t>(width), out.height = static_cast<int32_t>(height);
    out.pitch = static_cast<int32_t>(pitch);
    out.pixels = context->pixels;
    png_destroy_read_struct(&context->png, &context->info, nullptr);
    delete context;
    return 0;
}

namespace {
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}
void NoFlush(png_structp) {}
}  // namespace

// The picture is made in memory, then written beside its place and renamed
// over it: a write that fails (a full disk) leaves whatever was there and no
// file cut short.
bool WritePngFile(const NativePath& path, int width, int height, const uint8_t* bgra, int pitch)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, AppendPngBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bgra + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            row[static_cast<size_t>(x) * 3] = in[x * 4 + 2];
            row[static_cast<size_t>(x) * 3 + 1] = in[x * 4 + 1];
            row[static_cast<size_t>(x) * 3 + 2] = in[x * 4];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return WritePlainFileReplacing(GamePath(NativeToShiftJisPath(path.Utf8())), bytes.data(), static_cast<int64_t>(bytes.size())) == 0;
}
