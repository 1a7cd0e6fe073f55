// image_decode.cpp - layouts, the decoder list, the bitmap, raw BGRA, TGA and
// DDS decoders, companion alpha pictures, layout conversion and mirroring.
// The JPEG and PNG decoders live in engine/platform/codec/picture_codecs.cpp.
#include "engine/graphics/image_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/platform/codec/picture_codecs.h"

namespace {

// The decoders' reader over a StreamData: whole reads and absolute seeks.
class ImageStreamReader final : public PictureSource {
public:
    explicit ImageStreamReader(StreamData& stream) : stream_(stream) {}
    // Returns how many bytes arrived, since the stream is read with an element size of 1. A
    // request for zero bytes returns 0 without calling the stream.
    size_t ReadSome(void* buffer, size_t bytes) override
    {
        return bytes ? stream_.operations->read(buffer, 1, bytes, stream_.data) : 0;
    }
    // Positions count from the start of the stream (origin 0). A negative one is refused here,
    // before the stream's own seek is called.
    bool Seek(int64_t position) override
    {
        return position >= 0 && stream_.operations->seek(stream_.data, position, 0) == 0;
    }
    int64_t Tell() override { return stream_.operations->tell(stream_.data); }
    // Measures by seeking to the end (origin 2) and then returns to where it was, so decoders may
    // call it in the middle of parsing, as DecodeDds does after its 128 header bytes.
    int64_t Size() override
    {
        const int64_t here = Tell();
        stream_.operations->seek(stream_.data, 0, 2);
        const int64_t size = Tell();
        stream_.operations->seek(stream_.data, here, 0);
        return size;
    }

private:
    StreamData& stream_;
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Little-endian, built byte by byte, so neither alignment nor the host's byte order matters. Each
// byte is widened first: shifting a promoted int by 24 could run into its sign bit.
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// For header fields that may be negative, such as the bitmap height, whose sign gives the row
// order.
int32_t S32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// Gives 32 for an empty mask, which is no valid shift; MakeColorDataFromMasks tests its masks for
// zero before it calls this.
int LowestBit(uint32_t mask)
{
    int shift = 0;
    while (shift < 32 && !(mask & (1u << shift))) ++shift;
    return shift;
}

// Consecutive set bits from the lowest one.
int RunWidth(uint32_t mask, int shift)
{
    // Counting stops at the first clear bit: 0x7E0 from shift 5 gives 6, while a mask with a gap
    // yields just its lowest run.
    int width = 0;
    while (shift + width < 32 && (mask & (1u << (shift + width)))) ++width;
    return width;
}

// The first byte becomes the lowest bits, which is the order the colour masks are written for.
// bytes may be 1 to 4; more would shift past the 32-bit value.
uint32_t ReadPixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// The counterpart of ReadPixel: low byte first, with bits above the given byte count dropped.
void WritePixel(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Allocates the pixel block of `bytes` (zeroed), or fails for an empty or
// oversized picture.
bool AllocatePixels(BaseImage& out, int64_t bytes)
{
    // The upper bound keeps the total within pixelBytesTotal, which is a signed 32-bit field.
    if (bytes <= 0 || bytes > INT32_MAX) return false;
    // The zero fill matters to ExpandRle: pixels that a move or an early line end skips are not
    // written and so keep palette index 0.
    out.pixels = static_cast<uint8_t*>(EngineAllocZeroed(static_cast<size_t>(bytes), "image", 0));
    out.pixelBytesTotal = static_cast<int32_t>(bytes);
    return out.pixels != nullptr;
}

// Takes 64-bit values so that raw header numbers are judged before they are narrowed to int.
bool SideOk(int64_t side, int64_t limit = kMaxImageSide) { return side > 0 && side <= limit; }

// Both sides within the limit and the pixels within the budget.
bool SizeOk(int64_t width, int64_t height, int64_t sideLimit = kMaxImageSide)
{
    // The sides are tested first, and the product is formed only when both pass. Two unbounded
    // 32-bit sides, as a DDS header can hold, could overflow even the signed 64-bit product.
    return SideOk(width, sideLimit) && SideOk(height, sideLimit) && width * height <= kMaxImagePixels;
}

// ---- Bitmap -------------------------------------------------------------------

// Expands run-length coded rows (RLE8, or RLE4 with `nibbles`) into an 8-bit
// picture whose rows are stored bottom-up in the file. Runs that reach past
// the row's end (writers pad rows to 4 pixels) or the picture's top are cut
// there.
bool ExpandRle(const std::vector<uint8_t>& data, bool nibbles, int width, int height, uint8_t* out)
{
    size_t p = 0;
    int x = 0, y = 0;   // y counts rows from the bottom
    // Values past the right edge are dropped without moving x, and rows at or above height are
    // consumed but not stored. The index height - 1 - y turns the file's bottom-up rows into
    // top-down ones.
    auto put = [&](uint8_t value) {
        if (x >= width) return;
        if (y < height) out[static_cast<size_t>(height - 1 - y) * width + x] = value;
        ++x;
    };
    // Each code takes two bytes: a count and a value, or a zero count and an escape number. A
    // single leftover byte ends the loop.
    while (p + 2 <= data.size()) {
        const int count = data[p];
        const uint8_t value = data[p + 1];
        p += 2;
        if (count > 0) {   // a run
            // With nibbles the two halves of the byte alternate, high half first: count 5 with
            // value 0x12 paints 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i) put(nibbles ? static_cast<uint8_t>(i & 1 ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {   // end of line
            // y stops at height, so surplus line ends cannot carry it further, and put then stores
            // nothing.
            x = 0;
            y = std::min(y + 1, height);
        } else if (value == 1) {   // end of picture
            return true;
        } else if (value == 2) {   // move
            if (p + 2 > data.size()) return false;
            // A move is relative to the current position. Landing exactly on the right edge is
            // allowed, going past it is an error: at x = 8 in a row of 10, a step of 2 passes and
            // a step of 3 fails.
            x += data[p];
            y = std::min(y + data[p + 1], height);
            p += 2;
            if (x > width) return false;
        } else {   // literal values, padded to an even byte count
            // Here n is 3 to 255, as 0, 1 and 2 were taken above as escapes. Five RLE4 values fill
            // 3 bytes and 1 byte of padding, so p advances by 4.
            const int n = value;
            const size_t bytes = nibbles ? (static_cast<size_t>(n) + 1) / 2 : static_cast<size_t>(n);
            if (p + bytes > data.size()) return false;
            for (int i = 0; i < n; ++i) put(nibbles ? static_cast<uint8_t>(i & 1 ? data[p + i / 2] & 15 : data[p + i / 2] >> 4) : data[p + i]);
            // The padding byte may be absent at the end of the data; p then lies one past the end,
            // and the loop condition stops the reading.
            p += bytes + (bytes & 1);
        }
    }
    return true;   // data ended without the end mark: what was decoded stands
}

// What a bitmap's headers say, checked: the sizes within bounds and a
// combination of depth and compression that is read.
struct BitmapHeader {
    // Counted from the start of the file, so the pixels need not follow the headers directly.
    uint32_t dataOffset = 0;
    int64_t width = 0, height = 0;   // height made positive
    bool topDown = false;
    int bits = 0;
    uint32_t compression = 0;        // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t masks[3] = {0, 0, 0};   // red, green, blue of 16- and 32-bit pixels
    uint32_t alphaMask = 0;          // bit fields with a version 3 to 5 header may carry alpha
    // Entries are read from the file for depths up to 8 bits; deeper pictures use the masks
    // instead.
    ColorData palette;
};

// Reads strictly forward: file header, info header, masks where they stand outside it, then
// palette. The pixels are left to DecodeBitmapPixels, which seeks to dataOffset. On false, h may
// be partly filled.
bool ReadBitmapHeader(ImageStreamReader& in, BitmapHeader& h)
{
    uint8_t file[14];
    if (!in.Read(file, 14) || file[0] != 'B' || file[1] != 'M') return false;
    h.dataOffset = U32(file + 10);
    uint8_t header[124] = {};
    // The first four bytes give the header's own length, which decides the layout of everything
    // after them.
    if (!in.Read(header, 4)) return false;
    const uint32_t headerSize = U32(header);
    int64_t& width = h.width;
    int64_t& height = h.height;
    int& bits = h.bits;
    uint32_t& compression = h.compression;
    uint32_t colorsUsed = 0;
    int paletteEntryBytes = 4;
    if (headerSize == 12) {   // the old core header
        if (!in.Read(header + 4, 8)) return false;
        width = U16(header + 4);
        // Going through int16_t keeps the sign: 0xFFF0 becomes -16, a top-down picture of 16 rows.
        height = static_cast<int16_t>(U16(header + 6));
        bits = U16(header + 10);
        paletteEntryBytes = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        // The range test above keeps this read inside the 124-byte array, four bytes of which are
        // already filled.
        if (!in.Read(header + 4, headerSize - 4)) return false;
        width = S32(header + 4);
        height = S32(header + 8);
        bits = U16(header + 14);
        compression = U32(header + 16);
        colorsUsed = U32(header + 32);
    } else {
        return false;
    }
    // A negative height marks rows stored from the top. It is held in 64 bits, so even the lowest
    // 32-bit value can be negated.
    h.topDown = height < 0;
    const bool topDown = h.topDown;
    height = topDown ? -height : height;
    if (!SizeOk(width, height)) return false;
    const bool bitFields = compression == 3;
    // Run-length data is accepted for bottom-up pictures only, because ExpandRle places its rows
    // from the bottom.
    if (!((compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
          (compression == 1 && bits == 8 && !topDown) || (compression == 2 && bits == 4 && !topDown) ||
          (bitFields && (bits == 16 || bits == 32)))) {
        return false;
    }
    uint32_t* masks = h.masks;
    uint32_t& alphaMask = h.alphaMask;
    if (bitFields) {
        // Headers of 52 bytes or more contain the three masks at offset 40. With a shorter one
        // they are 12 separate bytes after the header, and reading them also brings the stream to
        // the right place.
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) masks[i] = U32(header + 40 + 4 * i);
            // Bits already claimed by a colour are taken out of the alpha mask, and 16-bit pixels
            // keep the low 16 bits: with colours 0xF00, 0xF0 and 0xF, an alpha mask of 0xFF00
            // becomes 0xF000.
            if (headerSize >= 56) alphaMask = U32(header + 52) & ~(masks[0] | masks[1] | masks[2]) & (bits == 16 ? 0xFFFFu : ~0u);
        } else {
            uint8_t m[12];
            if (!in.Read(m, 12)) return false;
            for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
        }
    } else if (bits == 16) {
        // Without bit fields, 16-bit pixels hold five bits per colour; the top bit belongs to no
        // mask.
        masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
    } else if (bits == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
    ColorData& palette = h.palette;
    MakePaletteColorData(palette);
    if (bits <= 8) {
        // A colour count of zero, or one too large for the depth, means the full table, so the
        // index stays below 256. At 4 bits, a count of 10 reads 10 entries, while 0 or 300 reads
        // 16.
        int entries = 1 << bits;
        if (colorsUsed > 0 && colorsUsed < static_cast<uint32_t>(entries)) entries = static_cast<int>(colorsUsed);
        for (int i = 0; i < entries; ++i) {
            uint8_t e[4] = {0, 0, 0, 0};
            if (!in.Read(e, static_cast<size_t>(paletteEntryBytes))) return false;
            // The file's order, blue, green, red, is kept, as ConvertBaseImage expects blue in the
            // lowest byte. The fourth byte of a long entry is dropped.
            palette.palette[i][0] = e[0], palette.palette[i][1] = e[1], palette.palette[i][2] = e[2];
        }
    }
    return true;
}

// The pixels after the headers: RLE expanded, 8 and 24 bits as they are, 4
// bits a byte each, the rest converted to full colour (A8R8G8B8 with alpha).
int DecodeBitmapPixels(ImageStreamReader& in, const BitmapHeader& h, BaseImage& out)
{
    // Expects a header that ReadBitmapHeader accepted: sizes in bounds and a depth that one of the
    // branches below handles. The output has its rows from top to bottom, whichever way the file
    // stores them.
    const int64_t width = h.width, height = h.height;
    const int bits = h.bits;
    const uint32_t compression = h.compression;
    const bool topDown = h.topDown;
    const uint32_t* masks = h.masks;
    const uint32_t alphaMask = h.alphaMask;
    const ColorData& palette = h.palette;
    const uint32_t dataOffset = h.dataOffset;
    const int w = static_cast<int>(width), rows = static_cast<int>(height);
    const int64_t fileSize = in.Size();
    if (dataOffset >= fileSize || !in.Seek(dataOffset)) return -1;
    const int64_t available = fileSize - dataOffset;
    // File rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 =
    // 16 bytes for 15 bytes of colour.
    const int64_t sourcePitch = (width * bits + 31) / 32 * 4;

    if (compression == 1 || compression == 2) {
        // A run of the codes paints at most 255 pixels for two bytes; line ends,
        // moves and the end mark leave the rest of a picture as it starts. Past
        // a small picture's worth, the declared size must be one the runs could
        // paint, so that a kilobyte cannot make the texture upload and every
        // later reader walk tens of millions of pixels nothing describes.
        constexpr int64_t kFreePixels = 256 * 256, kPixelsPerByte = 128;
        // With 1000 bytes of data the limit is 128000 pixels: 300 x 300 is decoded, 400 x 400
        // refused. With 100 bytes the floor of 65536 applies.
        if (width * height > std::max(kFreePixels, available * kPixelsPerByte)) return -1;
        // Takes everything to the end of the file, since the length of the codes is not known
        // beforehand; the end mark stops ExpandRle before any trailing bytes.
        std::vector<uint8_t> data(static_cast<size_t>(available));
        if (!in.Read(data.data(), data.size())) return -1;
        out.color = palette;
        out.width = w, out.height = rows, out.pitch = w;
        if (!AllocatePixels(out, width * height)) return -1;
        if (!ExpandRle(data, compression == 2, w, rows, out.pixels)) {
            ReleaseBaseImage(out);
            return -1;
        }
        return 0;
    }
    // Tested before the buffer is allocated, so a large size in the header of a short file costs
    // no memory.
    if (sourcePitch * height > available) return -1;
    std::vector<uint8_t> data(static_cast<size_t>(sourcePitch * height));
    if (!in.Read(data.data(), data.size())) return -1;
    // Maps an output row, counted from the top, to its row in the file: in a bottom-up picture of
    // 4 rows, y = 0 reads file row 3.
    auto sourceRow = [&](int y) { return data.data() + static_cast<size_t>(topDown ? y : rows - 1 - y) * sourcePitch; };

    if (bits == 8 || bits == 24) {   // taken as they are: palette or full colour
        if (bits == 8) out.color = palette;
        else MakeFullColorData(out.color);
        // The file's padded pitch is kept, so rows are copied whole, padding included. Readers
        // must step by pitch, not by width times pixel size.
        out.width = w, out.height = rows, out.pitch = static_cast<int32_t>(sourcePitch);
        if (!AllocatePixels(out, sourcePitch * height)) return -1;
        for (int y = 0; y < rows; ++y) std::memcpy(out.pixels + static_cast<size_t>(y) * sourcePitch, sourceRow(y), static_cast<size_t>(sourcePitch));
        return 0;
    }
    if (bits == 4) {   // one byte a pixel
        out.color = palette;
        out.width = w, out.height = rows, out.pitch = w;
        if (!AllocatePixels(out, width * height)) return -1;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < w; ++x) {
                // The high half of a byte is the left pixel: x = 0 takes b >> 4, x = 1 takes b &
                // 15 of the same byte.
                const uint8_t b = sourceRow(y)[x / 2];
                out.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(x & 1 ? b & 15 : b >> 4);
            }
        }
        return 0;
    }
    // 1, 16 and 32 bits and bit fields become full colour, or A8R8G8B8 with an alpha mask.
    if (alphaMask) MakeA8R8G8B8ColorData(out.color);
    else MakeFullColorData(out.color);
    // Full colour rows are rounded up to four bytes: width 5 gives (15 + 3) / 4 * 4 = 16.
    // Four-byte pixels need no rounding.
    const int64_t pitch = alphaMask ? width * 4 : (width * 3 + 3) / 4 * 4;
    out.width = w, out.height = rows, out.pitch = static_cast<int32_t>(pitch);
    if (!AllocatePixels(out, pitch * height)) return -1;
    ColorData source;
    if (bits == 1) {
        // Each bit is widened to a whole index byte first, so ConvertBaseImage can treat the row
        // as an ordinary 8-bit palette picture.
        source = palette;
        std::vector<uint8_t> row(static_cast<size_t>(w));
        for (int y = 0; y < rows; ++y) {
            // The highest bit is the leftmost pixel: x = 9 reads byte 1 shifted right by 6.
            for (int x = 0; x < w; ++x) row[x] = (sourceRow(y)[x / 8] >> (7 - x % 8)) & 1;
            ConvertBaseImage(row.data(), w, source, out.pixels + y * pitch, static_cast<int>(pitch), out.color, 0, 0, w, 1);
        }
        return 0;
    }
    MakeColorDataFromMasks(source, bits, masks[0], masks[1], masks[2], alphaMask);
    for (int y = 0; y < rows; ++y) {
        // Converting one row at a time lets sourceRow settle the row order, so the x and y passed
        // on stay 0. Narrow channels widen to 8 bits here, a 5-bit 31 becoming 255.
        ConvertBaseImage(sourceRow(y), static_cast<int>(sourcePitch), source, out.pixels + y * pitch, static_cast<int>(pitch),
                         out.color, 0, 0, w, 1);
    }
    return 0;
}

// out is not touched until the headers have passed; the pixel stage fills it.
int DecodeBitmap(StreamData& s, BaseImage& out)
{
    ImageStreamReader in(s);
    BitmapHeader header;
    if (!ReadBitmapHeader(in, header)) return -1;
    return DecodeBitmapPixels(in, header, out);
}

// ---- JPEG and PNG, through the platform's libraries -------------------------------

void* AllocatePictureBlock(size_t bytes, const char* what)
{
    // The picture libraries' pixel block ends up in BaseImage::pixels, which ReleaseBaseImage
    // frees with EngineFree, so it has to come from the engine's allocator.
    return EngineAlloc(bytes, what, 0);
}

void ReleasePictureBlock(void* block)
{
    EngineFree(block);
}

constexpr PictureMemory kPictureMemory{AllocatePictureBlock, ReleasePictureBlock};

// The platform decoder's picture as a BaseImage (its pixel block taken over).
int DecodeThroughPlatform(int (*decode)(PictureSource&, const PictureMemory&, DecodedPicture&), StreamData& s,
                          BaseImage& out)
{
    // The decoder reports its layout, and the switch turns that into the matching ColorData. A
    // non-zero result returns before anything is taken over, leaving out as it was.
    ImageStreamReader in(s);
    DecodedPicture picture{};
    if (decode(in, kPictureMemory, picture) != 0) return -1;
    switch (picture.layout) {
    case PictureLayout::Grey8: MakeGreyColorData(out.color); break;
    case PictureLayout::Bgr24: MakeFullColorData(out.color); break;
    case PictureLayout::Bgra32: MakeA8R8G8B8ColorData(out.color); break;
    case PictureLayout::Palette8:
        MakePaletteColorData(out.color);
        std::memcpy(out.color.palette, picture.palette, sizeof picture.palette);
        break;
    }
    out.width = picture.width;
    out.height = picture.height;
    out.pitch = picture.pitch;
    // Ownership passes to out here: the block is not copied, and ReleaseBaseImage frees it later.
    out.pixels = picture.pixels;
    out.pixelBytesTotal = picture.pitch * picture.height;
    return 0;
}

// Gives DecodeJpeg the signature that the decoder list in ReadBaseImageFromStream needs.
int DecodeJpegImage(StreamData& s, BaseImage& out)
{
    return DecodeThroughPlatform(DecodeJpeg, s, out);
}

int DecodePngImage(StreamData& s, BaseImage& out)
{
    return DecodeThroughPlatform(DecodePng, s, out);
}

// ---- Raw BGRA --------------------------------------------------------------------

int DecodeRawBgra(StreamData& s, BaseImage& out)
{
    ImageStreamReader in(s);
    uint8_t header[16];
    // The 16 header bytes are the tag, four depth bytes, the width and the height; the pixels
    // follow at once.
    if (!in.Read(header, 16) || std::memcmp(header, "BGRA", 4) != 0) return -1;
    // One byte per channel. All four must agree, either 8 bits each or 16 bits each.
    const uint32_t depths = U32(header + 4);
    if (depths != 0x08080808u && depths != 0x10101010u) return -1;
    const int64_t width = S32(header + 8), height = S32(header + 12);
    if (!SizeOk(width, height)) return -1;
    const int channelBytes = depths == 0x08080808u ? 1 : 2;
    // Compared before the buffer is allocated; extra bytes at the end are tolerated. A 2 x 2
    // picture of 16-bit channels needs 2 * 2 * 4 * 2 = 32 bytes after the header.
    if (width * height * 4 * channelBytes > in.Size() - 16) return -1;   // more pixels than the file holds
    std::vector<uint8_t> data(static_cast<size_t>(width * height * 4 * channelBytes));
    if (!in.Read(data.data(), data.size())) return -1;
    MakeA8R8G8B8ColorData(out.color);
    out.width = static_cast<int32_t>(width), out.height = static_cast<int32_t>(height);
    out.pitch = static_cast<int32_t>(width * 4);
    if (!AllocatePixels(out, width * height * 4)) return -1;
    // Rows have no padding in the file or in out, and the file's B, G, R, A order is that of
    // A8R8G8B8 in memory, so one loop over all channel bytes suffices.
    for (size_t i = 0; i < static_cast<size_t>(width * height * 4); ++i) {
        out.pixels[i] = channelBytes == 1 ? data[i] : data[i * 2 + 1];   // the high byte of a 16-bit channel
    }
    return 0;
}

// ---- TGA ---------------------------------------------------------------------------

int DecodeTga(StreamData& s, BaseImage& out)
{
    ImageStreamReader in(s);
    const int64_t fileSize = in.Size();
    bool version2 = false;   // the footer only marks the file; the data reads the same
    if (fileSize >= 26 + 18) {
        uint8_t footer[26];
        if (in.Seek(fileSize - 26) && in.Read(footer, 26)) version2 = std::memcmp(footer + 8, "TRUEVISION-XFILE", 16) == 0;
        // The footer test leaves the position at the end of the file, and the header is read from
        // the start.
        in.Seek(0);
    }
    (void)version2;
    uint8_t h[18];
    if (!in.Read(h, 18)) return -1;
    const int type = h[2];
    // Types 1 and 2 are plain, 9 and 10 run-length coded; 1 and 9 hold colour map indices. A TGA
    // has no mark at its start, so these field checks are what turns away files of other kinds.
    if (type != 1 && type != 2 && type != 9 && type != 10) return -1;
    const bool mapped = type == 1 || type == 9;
    const int mapFirst = U16(h + 3), mapLength = U16(h + 5), mapEntryBits = h[7];
    if (U16(h + 8) != 0 || U16(h + 10) != 0) return -1;   // origins
    const int width = U16(h + 12), height = U16(h + 14);
    if (!SizeOk(width, height, 8192)) return -1;
    const int depth = h[16], descriptor = h[17];
    const int indexBytes = (depth + 7) / 8;
    // A mapped picture is written out with its colours looked up, so the depth of the map entries,
    // not of the indices, sets the output pixel size.
    const int outputBits = mapped ? mapEntryBits : depth;
    int pixelBytes;
    if (outputBits == 15 || outputBits == 16) pixelBytes = 2;
    else if (outputBits == 24) pixelBytes = 3;
    else if (outputBits == 32) pixelBytes = 4;
    else return -1;
    if (mapped && (h[1] != 1 || (depth != 8 && depth != 16) || mapLength == 0)) return -1;
    // h[0] is the length of an identification field between the header and the colour map.
    if (!in.Seek(18 + h[0])) return -1;
    std::vector<uint8_t> map;
    if (h[1] == 1) {   // a colour map is present (read for true-colour files too, then skipped)
        map.resize(static_cast<size_t>(mapLength) * ((mapEntryBits + 7) / 8));
        if (!in.Read(map.data(), map.size())) return -1;
    }
    // What the file stores for a pixel: an index for mapped pictures, otherwise the colour itself.
    // With 8-bit indices into a 24-bit map, valueBytes is 1 and pixelBytes 3.
    const int valueBytes = mapped ? indexBytes : pixelBytes;
    const size_t count = static_cast<size_t>(width) * height;
    // The fewest bytes that can hold the pixels: all of them, or one packet
    // (a count byte and a value) per 128 pixels of run-length data.
    const int64_t leastData = type == 9 || type == 10 ? static_cast<int64_t>((count + 127) / 128) * (1 + valueBytes)
                                                      : static_cast<int64_t>(count) * valueBytes;
    // Measured from the current position, after any colour map. For 300 pixels of 24 bits, plain
    // data needs 900 bytes, run-length data at least 3 packets of 4 bytes, 12 in all.
    if (leastData > fileSize - in.Tell()) return -1;
    std::vector<uint8_t> values(count * valueBytes);
    if (type == 9 || type == 10) {
        size_t at = 0;
        uint8_t value[4];
        while (at < count) {
            uint8_t packet;
            if (!in.Read(&packet, 1)) return -1;
            // The low seven bits hold the count less one, the top bit the kind: 0x85 repeats one
            // value 6 times, 0x05 is followed by 6 separate values.
            const size_t n = (packet & 0x7F) + 1u;
            // Packets may run across row ends, since values is one continuous list, but not past
            // the last pixel.
            if (at + n > count) return -1;
            if (packet & 0x80) {
                if (!in.Read(value, static_cast<size_t>(valueBytes))) return -1;
                for (size_t i = 0; i < n; ++i) std::memcpy(&values[(at + i) * valueBytes], value, static_cast<size_t>(valueBytes));
            } else if (!in.Read(&values[at * valueBytes], n * valueBytes)) {
                return -1;
            }
            at += n;
        }
    } else if (!in.Read(values.data(), values.size())) {
        return -1;
    }
    // 16-bit true colour is A1R5G5B5 only when the descriptor gives it an
    // alpha bit; with none the top bit is unused and the picture opaque.
    const bool alphaBit = (descriptor & 0x0F) != 0;
    // Two-byte pixels stay 16 bits wide instead of being widened. A 15-bit depth is passed as 16,
    // because the pixel size is worked out by dividing by 8.
    if (pixelBytes == 2) MakeColorDataFromMasks(out.color, 16, 0x7C00, 0x3E0, 0x1F, alphaBit ? 0x8000 : 0);
    else if (pixelBytes == 3) MakeFullColorData(out.color);
    else MakeA8R8G8B8ColorData(out.color);
    out.width = width, out.height = height, out.pitch = width * pixelBytes;
    if (!AllocatePixels(out, static_cast<int64_t>(count) * pixelBytes)) return -1;
    // Bit 0x20 clear means the first stored row is the bottom one; bit 0x10 set means each row
    // starts at its right end.
    const bool bottomUp = !(descriptor & 0x20), rightToLeft = (descriptor & 0x10) != 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t from = static_cast<size_t>(y) * width + x;
            const uint8_t* value = &values[from * valueBytes];
            if (mapped) {
                // Stored indices count from mapFirst: with mapFirst 16, a stored 20 is entry 4 of
                // the map, and a stored 10 gives -6 and is refused.
                const int index = static_cast<int>(ReadPixel(value, indexBytes)) - mapFirst;
                if (index < 0 || index >= mapLength) {   // an index past the colour map
                    ReleaseBaseImage(out);
                    return -1;
                }
                value = &map[static_cast<size_t>(index) * pixelBytes];
            }
            // The stored position is turned into a top-down, left-to-right one: in a bottom-up
            // picture of 3 rows, the first stored row goes to row 2.
            const int ty = bottomUp ? height - 1 - y : y, tx = rightToLeft ? width - 1 - x : x;
            std::memcpy(out.pixels + static_cast<size_t>(ty) * out.pitch + tx * pixelBytes, value, static_cast<size_t>(pixelBytes));
        }
    }
    return 0;
}

// ---- DDS -----------------------------------------------------------------------------

struct KnownFormat {
    // An uncompressed layout that a DDS header names by a number in its four-character field
    // instead of spelling out the masks.
    uint32_t number;
    int bits;
    uint32_t red, green, blue, alpha;
};
// The masks apply to a pixel as ReadPixel assembles it, low byte first. MakeColorDataFromMasks
// derives shifts and widths from them: 0xF800, 0x7E0 and 0x1F give widths 5, 6 and 5.
constexpr KnownFormat kKnownFormats[] = {
    {20, 24, 0xFF0000, 0xFF00, 0xFF, 0},         {21, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {22, 32, 0xFF0000, 0xFF00, 0xFF, 0},         {23, 16, 0xF800, 0x7E0, 0x1F, 0},
    {24, 16, 0x7C00, 0x3E0, 0x1F, 0},            {25, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {26, 16, 0xF00, 0xF0, 0xF, 0xF000},          {27, 8, 0xE0, 0x1C, 0x3, 0},
    {29, 16, 0xE0, 0x1C, 0x3, 0xFF00},           {30, 16, 0xF00, 0xF0, 0xF, 0},
    {31, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, {32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
};

int DecodeDds(StreamData& s, BaseImage& out)
{
    ImageStreamReader in(s);
    uint8_t d[128];
    if (!in.Read(d, 128) || std::memcmp(d, "DDS ", 4) != 0 || U32(d + 4) != 124) return -1;
    const uint32_t flags = U32(d + 8);
    // Height comes before width in the header. Both are read unsigned into 64 bits, so huge values
    // stay positive and SizeOk refuses them.
    const int64_t height = U32(d + 12), width = U32(d + 16);
    const uint32_t pitchOrSize = U32(d + 20), mipMaps = U32(d + 28);
    const uint32_t formatFlags = U32(d + 80), fourCc = U32(d + 84), bitCount = U32(d + 88);
    const uint32_t caps = U32(d + 108);
    if (!SizeOk(width, height)) return -1;
    out.width = static_cast<int32_t>(width), out.height = static_cast<int32_t>(height);
    // Smaller levels count only when the header flag and both capability bits are set. The cap of
    // 32 keeps the shifts by level number in the size loop below 32.
    out.mipCount = (flags & 0x20000) && (caps & 0x400008) == 0x400008 ? static_cast<int32_t>(std::min<uint32_t>(mipMaps, 32)) : 0;
    const int levels = std::max(1, out.mipCount);
    int64_t levelSize = 0;
    int64_t minimum = 1;
    int64_t blockBytes = 0;   // DXT: bytes per 4 x 4 block
    const KnownFormat* known = nullptr;
    if (formatFlags == 4) {
        for (const KnownFormat& k : kKnownFormats) {
            if (k.number == fourCc) known = &k;
        }
        if (!known) {
            // The low three bytes must spell DXT, and the fourth must be a digit from 1 to 5,
            // which becomes compressedFormat.
            if ((fourCc & 0xFFFFFF) != 0x545844 || (fourCc >> 24) < '1' || (fourCc >> 24) > '5') return -1;   // "DXTn"
            const int n = static_cast<int>((fourCc >> 24) - '0');
            MakeA8R8G8B8ColorData(out.color);
            // Replaces the 32 bits set just before by the stored bits per pixel: 8 bytes for a
            // block of 16 pixels make 4, 16 bytes make 8. The pitch is 0 because blocks have no
            // pixel rows.
            out.color.bitDepth = n == 1 ? 4 : 8;
            out.compressedFormat = n;
            out.pitch = 0;
            blockBytes = n == 1 ? 8 : 16;
        }
    }
    // Relies on out having been emptied before the decoder runs, which ReadBaseImageFromStream
    // does; a leftover compressedFormat would skip the layout set-up.
    if (!out.compressedFormat) {
        if (known) {
            MakeColorDataFromMasks(out.color, known->bits, known->red, known->green, known->blue, known->alpha);
        } else {
            const bool rgb = (formatFlags & 0x40) != 0, alphaPixels = (formatFlags & 1) != 0;
            if (rgb && !alphaPixels) return -1;
            if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) return -1;
            MakeColorDataFromMasks(out.color, static_cast<int>(bitCount), U32(d + 92), U32(d + 96), U32(d + 100), U32(d + 104));
        }
        const int64_t rowBytes = width * out.color.pixelBytes;
        // The stored pitch is used when its flag is set, otherwise rows are tight. A pitch shorter
        // than one row is refused, since readers would run past the row.
        const int64_t pitch = (flags & 8) ? pitchOrSize : rowBytes;
        if (pitch < rowBytes || pitch > INT32_MAX) return -1;
        out.pitch = static_cast<int32_t>(pitch);
        levelSize = pitch * height;
        minimum = out.color.pixelBytes;
    }
    int64_t total = 0;
    // Adds up all levels, which lie one after another. Plain pictures quarter the size per level
    // but never go below one pixel: a tight 4 x 4 picture of 32 bits gives 64, 16, 4.
    for (int i = 0; i < levels; ++i) {
        if (blockBytes) {   // whole blocks: a side that is not a multiple of 4 ends in a partial one
            const int64_t w = std::max<int64_t>(1, width >> i), h = std::max<int64_t>(1, height >> i);
            // Recomputed for each level, as quartering would lose partial blocks: a 10 x 6 picture
            // with 8-byte blocks takes 3 * 2 * 8 = 48 bytes.
            levelSize = blockBytes * ((w + 3) / 4) * ((h + 3) / 4);
        }
        total += levelSize;
        if (total > INT32_MAX) return -1;
        levelSize = std::max(levelSize / 4, minimum);
    }
    if (total > in.Size() - 128) return -1;   // the header promises more than the file holds
    if (!AllocatePixels(out, total)) return -1;
    if (!in.Read(out.pixels, static_cast<size_t>(total))) {
        ReleaseBaseImage(out);
        return -1;
    }
    return 0;
}

}  // namespace

// ---- Layouts ------------------------------------------------------------------------------

void MakeColorDataFromMasks(ColorData& color, int bitDepth, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    // Clears everything, palette included, so callers adjust bitDepth or fill the palette after
    // this call, not before.
    color = ColorData{};
    color.bitDepth = static_cast<uint16_t>(bitDepth);
    color.pixelBytes = static_cast<uint8_t>(bitDepth / 8);
    const uint32_t masks[4] = {red, green, blue, alpha};
    uint8_t* widths[4] = {&color.redWidth, &color.greenWidth, &color.blueWidth, &color.alphaWidth};
    uint8_t* shifts[4] = {&color.redShift, &color.greenShift, &color.blueShift, &color.alphaShift};
    uint32_t* outMasks[4] = {&color.redMask, &color.greenMask, &color.blueMask, &color.alphaMask};
    for (int c = 0; c < 4; ++c) {
        // A channel without a mask keeps width 0, and that is how ConvertBaseImage recognises an
        // absent channel.
        if (!masks[c]) continue;
        const int shift = LowestBit(masks[c]);
        *shifts[c] = static_cast<uint8_t>(shift);
        *widths[c] = static_cast<uint8_t>(RunWidth(masks[c], shift));
        *outMasks[c] = masks[c];
    }
    // 32 bits are a case of their own because shifting a 32-bit value by 32 is undefined.
    const uint32_t all = bitDepth >= 32 ? 0xFFFFFFFFu : (1u << bitDepth) - 1;
    // Spare bits are those no channel claims: the X8R8G8B8 masks leave 0xFF000000, so shift 24 and
    // width 8.
    color.spareMask = all & ~(red | green | blue | alpha);
    if (color.spareMask) {
        color.spareShift = static_cast<uint8_t>(LowestBit(color.spareMask));
        color.spareWidth = static_cast<uint8_t>(RunWidth(color.spareMask, color.spareShift));
    }
}

void MakePaletteColorData(ColorData& color)
{
    // The masks describe a colour after the table lookup, not the index byte in the picture. The
    // stored depth and size are therefore set to one byte afterwards.
    MakeColorDataFromMasks(color, 32, 0xFF0000, 0xFF00, 0xFF, 0);   // a palette entry read as 32 bits
    color.bitDepth = 8;
    color.pixelBytes = 1;
}

void MakeGreyColorData(ColorData& color)
{
    // Grey is a palette whose entry i is the grey value i, so grey pictures need no path of their
    // own in the conversion.
    MakePaletteColorData(color);
    for (int i = 0; i < 256; ++i) color.palette[i][0] = color.palette[i][1] = color.palette[i][2] = static_cast<uint8_t>(i);
}

void MakeFullColorData(ColorData& color) { MakeColorDataFromMasks(color, 24, 0xFF0000, 0xFF00, 0xFF, 0); }
// Differs from A8R8G8B8 in its top byte, which is spare here: conversions write it as zero, and a
// source in this layout counts as opaque.
void MakeX8R8G8B8ColorData(ColorData& color) { MakeColorDataFromMasks(color, 32, 0xFF0000, 0xFF00, 0xFF, 0); }
void MakeA8R8G8B8ColorData(ColorData& color) { MakeColorDataFromMasks(color, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }

bool IsPaletteLayout(const ColorData& color)
{
    // The red mask is what separates a palette picture from one with 8-bit direct colour, such as
    // the DDS layout with red at 0xE0, which has the same depth and size.
    return color.pixelBytes == 1 && color.bitDepth == 8 && color.redMask == 0xFF0000;
}

// ---- Decoding ------------------------------------------------------------------------------

int ReadBaseImageFromStream(StreamData& stream, BaseImage& out)
{
    // The decoders are tried in this order and the first success wins; the content decides, and
    // the file name plays no part.
    static constexpr ImageDecoderFunction kBuiltIn[] = {DecodeBitmap, DecodeJpegImage, DecodePngImage, DecodeRawBgra, DecodeTga, DecodeDds};
    for (ImageDecoderFunction decoder : kBuiltIn) {
        // The decoder before has moved the position, and each expects to start at the first byte.
        // A stream that cannot be rewound ends the search.
        if (stream.operations->seek(stream.data, 0, 0) != 0) return -1;
        // Frees whatever out holds, so out must be an initialised image: an empty one or one that
        // owns its pixels.
        ReleaseBaseImage(out);
        if (decoder(stream, out) == 0) return 0;
        ReleaseBaseImage(out);   // a decoder that gave up half-way
    }
    return -1;
}

int ReadBaseImage(const char* fileName, BaseImage& out)
{
    // Overwrites out without freeing it, so a picture still held there must be released by the
    // caller first.
    out = BaseImage{};
    if (!fileName) return -1;
    const FileHandle file = FileOpen(GamePath(fileName), 0, 1, 0);
    if (!file) return -1;
    StreamData stream = FileStream(file);
    const int result = ReadBaseImageFromStream(stream, out);
    // Closed on success and failure alike; the decoded pixels are in a block of their own and do
    // not depend on the file.
    FileClose(file);
    return result;
}

int ReadBaseImageFromMemory(const void* data, size_t size, BaseImage& out)
{
    out = BaseImage{};
    if (!data) return -1;
    MemoryStream* memory = OpenMemoryStream(data, static_cast<int64_t>(size));
    if (!memory) return -1;
    StreamData stream = MemoryStreamData(memory);
    const int result = ReadBaseImageFromStream(stream, out);
    stream.operations->close(stream.data);
    return result;
}

// Emptying the image after freeing means that a second release does not free the same block again.
void ReleaseBaseImage(BaseImage& image)
{
    EngineFree(image.pixels);
    image = BaseImage{};
}

void CompanionAlphaName(const char* name, char* out, size_t outSize)
{
    if (!outSize) return;
    // The part from the last dot is kept as the ending: "title.png" becomes "title_a.png", and
    // "title" becomes "title_a". A result longer than outSize is cut by snprintf.
    const char* dot = std::strrchr(name, '.');
    const size_t stem = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
    std::snprintf(out, outSize, "%.*s_a%s", static_cast<int>(stem), name, dot ? dot : "");
}

// A companion alpha picture is read pixel by pixel: a compressed (DXT) one is
// refused, and the picture goes without it.
int CheckCompanion(BaseImage& alpha, const char* name)
{
    // The result is passed on by the load functions: 0 for colour with alpha, 1 for colour alone.
    // A null name stands for a picture from memory in the log.
    if (!alpha.compressedFormat) return 0;
    WriteLogFormat("アルファ画像 %s はＤＸＴ圧縮なので使えません", name ? name : "(メモリ)");
    ReleaseBaseImage(alpha);
    return 1;
}

int LoadBaseImage(const char* fileName, BaseImage& colour, BaseImage& alpha, int alphaRule)
{
    // alpha is emptied before anything can fail, so it can be released after every return.
    alpha = BaseImage{};
    if (ReadBaseImage(fileName, colour) != 0) return -1;
    if (alphaRule != 0) return 1;   // rule 1 needs a memory block, which a file load never has
    char companion[1024];
    CompanionAlphaName(fileName, companion, sizeof companion);
    // A missing or unreadable companion is no error: the colour picture is kept and 1 returned.
    // Only a failure of the colour picture gives -1.
    if (ReadBaseImage(companion, alpha) != 0) return 1;
    return CheckCompanion(alpha, companion);
}

int LoadBaseImageFromMemory(const void* data, size_t size, const void* alphaData, size_t alphaSize, BaseImage& colour,
                            BaseImage& alpha, int alphaRule)
{
    alpha = BaseImage{};
    if (ReadBaseImageFromMemory(data, size, colour) != 0) return -1;
    // Rules 0 and 1 both use the alpha block when one is given; with any other rule it is ignored.
    if ((alphaRule != 0 && alphaRule != 1) || !alphaData) return 1;
    if (ReadBaseImageFromMemory(alphaData, alphaSize, alpha) != 0) return 1;
    return CheckCompanion(alpha, nullptr);
}

// ---- Conversion --------------------------------------------------------------------------------

uint32_t ConvertChannel(uint32_t value, int from, int to)
{
    if (from <= 0 || to <= 0) return 0;
    // Narrowing drops the low bits: 200 from 8 to 5 bits is 25. The dropped part is dealt with in
    // ConvertBaseImage when dithering is asked for.
    if (to < from) return value >> (from - to);
    if (to == from) return value;
    // Widening shifts up and adds a share in proportion to the value, so zero stays zero and full
    // stays full: from 5 to 8 bits, 16 gives 128 + 16 * 7 / 31 = 131, and 31 gives 248 + 7 = 255.
    const int s = to - from;
    return static_cast<uint32_t>((static_cast<uint64_t>(value) << s) +
                                 static_cast<uint64_t>(value) * ((1ull << s) - 1) / ((1ull << from) - 1));
}

namespace {

// Holds 0 to 15 once each, as sixteenths of the dropped range, so a 4 x 4 area spreads the
// rounding evenly.
constexpr int kOrderedMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// How one channel gets from source to destination, worked out once so that the pixel loop treats
// all four alike.
struct ChannelPlan {
    uint32_t sourceMask;
    int sourceShift, sourceWidth;
    int destShift, destWidth;
    bool fullWhenAbsent;   // alpha of a source without alpha
};

}  // namespace

void ConvertBaseImage(const uint8_t* source, int sourcePitch, const ColorData& sourceColor, uint8_t* dest, int destPitch,
                      const ColorData& destColor, int x, int y, int width, int height, Dither dither)
{
    // x, y, width and height pick a rectangle of the source, which lands at the top left of dest.
    // No bounds are checked, so the rectangle must lie inside both buffers, and the source must
    // not be DXT data.
    const bool palette = IsPaletteLayout(sourceColor);
    ChannelPlan plans[4] = {
        {sourceColor.redMask, sourceColor.redShift, sourceColor.redWidth, destColor.redShift, destColor.redWidth, false},
        {sourceColor.greenMask, sourceColor.greenShift, sourceColor.greenWidth, destColor.greenShift, destColor.greenWidth, false},
        {sourceColor.blueMask, sourceColor.blueShift, sourceColor.blueWidth, destColor.blueShift, destColor.blueWidth, false},
        {sourceColor.alphaMask, sourceColor.alphaShift, sourceColor.alphaWidth, destColor.alphaShift, destColor.alphaWidth,
         sourceColor.alphaWidth == 0},
    };
    const int sourceBytes = sourceColor.pixelBytes, destBytes = destColor.pixelBytes;
    // The same layout: rows are copied.
    if (!palette && sourceBytes == destBytes && sourceColor.redMask == destColor.redMask &&
        sourceColor.greenMask == destColor.greenMask && sourceColor.blueMask == destColor.blueMask &&
        sourceColor.alphaMask == destColor.alphaMask && destColor.spareMask == 0) {
        // Palette sources cannot come this way because the bytes are indices, nor can destinations
        // with spare bits, which have to be written as zero.
        for (int row = 0; row < height; ++row) {
            std::memcpy(dest + static_cast<size_t>(row) * destPitch,
                        source + static_cast<size_t>(y + row) * sourcePitch + static_cast<size_t>(x) * sourceBytes,
                        static_cast<size_t>(width) * destBytes);
        }
        return;
    }
    for (int row = 0; row < height; ++row) {
        const uint8_t* from = source + static_cast<size_t>(y + row) * sourcePitch + static_cast<size_t>(x) * sourceBytes;
        uint8_t* to = dest + static_cast<size_t>(row) * destPitch;
        // Starts again with each row, so remainders pass from left to right within a row and not
        // into the next.
        uint32_t carry[4] = {0, 0, 0, 0};
        for (int col = 0; col < width; ++col) {
            uint32_t pixel = ReadPixel(from + static_cast<size_t>(col) * sourceBytes, sourceBytes);
            if (palette) {
                // Replaces the index by its colour, with blue lowest, as the masks from
                // MakePaletteColorData expect.
                const uint8_t* e = sourceColor.palette[pixel & 0xFF];
                pixel = static_cast<uint32_t>(e[0]) | (static_cast<uint32_t>(e[1]) << 8) | (static_cast<uint32_t>(e[2]) << 16);
            }
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const ChannelPlan& p = plans[c];
                if (p.destWidth == 0) continue;
                const uint32_t destMax = p.destWidth >= 32 ? 0xFFFFFFFFu : (1u << p.destWidth) - 1;
                uint32_t v;
                if (p.fullWhenAbsent) {
                    // Without alpha in the source the result is opaque, full at whatever width the
                    // destination has.
                    v = destMax;
                } else if (p.sourceWidth == 0) {
                    v = 0;
                } else {
                    const uint32_t raw = (pixel & p.sourceMask) >> p.sourceShift;
                    v = ConvertChannel(raw, p.sourceWidth, p.destWidth);
                    const int dropped = p.sourceWidth - p.destWidth;
                    if (dropped > 0 && dither != Dither::None) {
                        // The bits lost by narrowing: 181 from 8 to 5 bits gives v = 22 and a rest
                        // of 5 out of 8.
                        const uint32_t rest = raw & ((1u << dropped) - 1);
                        bool up = false;
                        if (dither == Dither::Ordered) {
                            // The pattern follows the position in the source, so pieces converted
                            // separately fit together. With a matrix value of 8 and three dropped
                            // bits the threshold is 4, so a rest of 5 rounds 22 up to 23; a rest
                            // of 0 is never rounded up.
                            const uint32_t threshold = (1u << dropped) * kOrderedMatrix[(y + row) & 3][(x + col) & 3] / 16;
                            up = rest > threshold;
                        } else {
                            // Remainders gather until they make a whole step: with a rest of 5 out
                            // of 8 the carry goes 5, then 10, which rounds up and leaves 2.
                            carry[c] += rest;
                            if (carry[c] >= (1u << dropped)) {
                                carry[c] -= 1u << dropped;
                                up = true;
                            }
                        }
                        // A value already at its maximum stays there; one more would wrap to zero
                        // under the mask below.
                        if (up && v < destMax) ++v;
                    }
                }
                out |= (v & destMax) << p.destShift;
            }
            WritePixel(to + static_cast<size_t>(col) * destBytes, destBytes, out & ~destColor.spareMask);
        }
    }
}

int MirrorBaseImage(BaseImage& image)
{
    // DXT data is refused because its pixels sit in 4 x 4 blocks and cannot be swapped one by one.
    if (image.width <= 0 || image.height <= 0 || !image.pixels || image.compressedFormat) return -1;
    const int bytes = image.color.pixelBytes;
    // Room for the largest pixel size, four bytes.
    uint8_t temp[4];
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = image.pixels + static_cast<size_t>(y) * image.pitch;
        // Swaps from both ends towards the middle; with an odd width the middle pixel stays: width
        // 5 swaps 0 with 4 and 1 with 3. Row padding is not moved, as the right end is taken from
        // width, not pitch.
        for (int i = 0; i < image.width / 2; ++i) {
            uint8_t* a = row + static_cast<size_t>(i) * bytes;
            uint8_t* b = row + static_cast<size_t>(image.width - 1 - i) * bytes;
            std::memcpy(temp, a, bytes);
            std::memcpy(a, b, bytes);
            std::memcpy(b, temp, bytes);
        }
    }
    return 0;
}
