// image.cpp - image handles, texture sets and the upload of pictures.
#include "engine/graphics/image.h"

#include <algorithm>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/core/screen.h"
#include "engine/file/stream.h"
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"

namespace {

// Turns decoded pictures into textures behind image handles. CreateImage makes a record and a
// reference-counted texture set, cuts the size into pieces, gives each piece a texture and builds
// the table of rectangles to draw; UploadBaseImage then converts the pixels into the pieces. These
// settings are copied into a set when it is made, so later changes leave existing images alone.
// Around a device change the order is ReleaseImageTextures, RecreateImageTextures,
// ReloadImagesFromFiles: creation skips pieces that still hold a texture, and upload skips pieces
// that have none. Handles, pieces and draw tables survive all three.
struct ImageSettings {
    uint32_t transparentColour;   // 0x00RRGGBB
    int mipSetting;               // 0: one level; -1: the full chain
};

ImageSettings g_images;

HandleTable& Images()
{
    return *GetHandleTable(kHandleImage);
}

int ScreenBits()
{
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    return bits;
}

int ScreenWidth()
{
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    return width;
}

void WaitIfInactive()
{
    HoldWhileInactive();
}

// The device format of a texture set's role.
D3DFormat RoleFormat(const TextureSet& set)
{
    const DeviceFormatTable& f = Graphics().formats;
    // A DXT format takes precedence over the other flags. The table entry may be a plain
    // substitute, so set.format, not compressedFormat, tells what the texture really holds.
    if (set.compressedFormat >= 1 && set.compressedFormat <= 5) return f.dxt[set.compressedFormat - 1];
    if (set.drawTarget) {
        if (set.alphaChannel || set.alphaTest) return f.drawTargetAlpha32;
        return set.bitDepth == 16 ? f.drawTarget16 : f.drawTarget32;
    }
    // The alpha channel is tested before the alpha test, so a set with both marks gets a full
    // alpha format.
    if (set.alphaChannel) return set.bitDepth == 16 ? f.alpha16 : f.alpha32;
    if (set.alphaTest) return set.bitDepth == 16 ? f.alphaTest16 : f.alphaTest32;
    return set.bitDepth == 16 ? f.colour16 : f.colour32;
}

// With -1, levels are counted until both sides have shifted to zero: 256 x 64 gives 9, from 256 x
// 64 down to 1 x 1. Zero and other negative settings mean one level, a positive one is used as it
// is.
int MipLevelsFor(int textureWidth, int textureHeight, int setting)
{
    if (setting == -1) {
        int levels = 1;
        while ((textureWidth >> levels) > 0 || (textureHeight >> levels) > 0) ++levels;
        return levels;
    }
    return setting <= 0 ? 1 : setting;
}

// Serves both new images and the rebuild after a device loss. On failure the pieces made so far
// keep their textures, and the caller decides what becomes of them.
bool CreateImageTextures(TextureSet& set)
{
    D3D9Device* device = Graphics().device;
    set.format = RoleFormat(set);
    if (set.format == kFmtUnknown) {
        WriteLog("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
        return false;
    }
    for (int i = 0; i < set.pieceCount; ++i) {
        TexturePiece& p = set.pieces[i];
        // A set shared by several handles is reached more than once during a rebuild; pieces
        // already done are left alone.
        if (p.texture) continue;
        // Draw targets have a single level and live in the default pool; other textures are
        // managed, which is what allows them to be locked and written directly.
        const int levels = set.drawTarget ? 1 : MipLevelsFor(p.textureWidth, p.textureHeight, set.mipLevels);
        if (!device || device->CreateTexture(static_cast<uint32_t>(p.textureWidth), static_cast<uint32_t>(p.textureHeight),
                                             static_cast<uint32_t>(levels), set.drawTarget ? static_cast<uint32_t>(kUsageRenderTarget) : 0u,
                                             set.format, set.drawTarget ? kPoolDefault : kPoolManaged,
                                             &p.texture) != kD3DOk) {
            p.texture = nullptr;
            WriteLog("テクスチャの作成に失敗しました\n");
            return false;
        }
        p.surface = p.texture->GetSurfaceLevel(0);
        if (!p.surface) {
            WriteLog("テクスチャのサーフェスアドレスの取得に失敗しました\n");
            return false;
        }
        // New texture memory has no defined content, so it is cleared: a draw target by a fill,
        // since it cannot be locked, a plain texture level by level. Block-compressed textures are
        // left for the upload to fill.
        if (set.drawTarget) {
            device->ColorFill(p.surface, nullptr, 0);
        } else if (!D3DFormatIsCompressed(set.format)) {
            for (uint32_t level = 0; level < p.texture->LevelCount(); ++level) {
                D3DLockedRect locked{};
                if (p.texture->LockRect(level, locked, nullptr, 0) != kD3DOk) continue;
                // Rows halve with each level but never fall below one: at level 3 a texture 4 high
                // still has 1 row.
                const uint32_t rows = std::max(1u, static_cast<uint32_t>(p.textureHeight) >> level);
                std::memset(locked.bits, 0, static_cast<size_t>(locked.pitch) * rows);
                p.texture->UnlockRect(level);
            }
        }
    }
    return true;
}

void ReleasePieceTextures(TextureSet& set)
{
    for (int i = 0; i < set.pieceCount; ++i) {
        // Forgotten before the release, while the pointer still names this texture; a later
        // texture may be given the same address.
        ForgetCachedTexture(set.pieces[i].texture);
        if (set.pieces[i].texture) set.pieces[i].texture->Release();
        // Cleared pointers mark the piece as empty, which CreateImageTextures relies on to fill it
        // again. The piece's geometry stays.
        set.pieces[i].texture = nullptr;
        set.pieces[i].surface = nullptr;
    }
}

void DropTextureSet(TextureSet* set)
{
    // Each holder gives back one reference, and only the last one frees textures, pieces and set.
    // Null is accepted, for records whose set was never made.
    if (!set || --set->referenceCount > 0) return;
    ReleasePieceTextures(*set);
    EngineFree(set->pieces);
    EngineFree(set);
}

// Channel values of one picture pixel as 8-bit red, green, blue, alpha.
struct Rgba {
    uint8_t r, g, b, a;
};

// The picture's area as 8-bit A8R8G8B8 rows (width x height, pitch width x 4).
void ToArgb(const BaseImage& picture, int x, int y, int width, int height, std::vector<uint8_t>& out)
{
    ColorData argb;
    MakeA8R8G8B8ColorData(argb);
    // The buffer is resized and zeroed on each call, so one vector can serve pieces of different
    // sizes.
    out.assign(static_cast<size_t>(width) * height * 4, 0);
    ConvertBaseImage(picture.pixels, picture.pitch, picture.color, out.data(), width * 4, argb, x, y, width, height);
}

// Applies the alpha rules to an A8R8G8B8 copy of a piece's area.
void ApplyAlphaRules(const TextureSet& set, const BaseImage& picture, const BaseImage* alpha, int x, int y, int width,
                     int height, std::vector<uint8_t>& argb)
{
    // An alpha channel of the picture's own outranks the companion, which is then ignored.
    const bool pictureHasAlpha = picture.color.alphaWidth > 0;
    if (alpha && alpha->pixels && !pictureHasAlpha) {
        // The companion's red channel (its brightness, for a grey picture) is the alpha.
        std::vector<uint8_t> companion;
        ToArgb(*alpha, x, y, width, height, companion);
        // Bytes lie in memory as blue, green, red, alpha: offset 2 of the companion is its red,
        // offset 3 of the picture its alpha. Both use the same area, so the companion must be as
        // large as the picture.
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) argb[i * 4 + 3] = companion[i * 4 + 2];
        return;
    }
    if (set.alphaTest && !set.alphaChannel) {
        const uint8_t tr = static_cast<uint8_t>(set.transparentColour >> 16);
        const uint8_t tg = static_cast<uint8_t>(set.transparentColour >> 8);
        const uint8_t tb = static_cast<uint8_t>(set.transparentColour);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            uint8_t* p = &argb[i * 4];
            // Only an exact match of all three channels becomes transparent; every other pixel
            // becomes fully opaque. With 0xFF00FF set, a pixel of 0xFE00FF stays visible.
            p[3] = p[0] == tb && p[1] == tg && p[2] == tr ? 0 : 255;
        }
    }
}

// The next mip level of A8R8G8B8 rows: each pixel the mean of a 2 x 2 block.
void HalveArgb(const std::vector<uint8_t>& in, int width, int height, std::vector<uint8_t>& out, int& outWidth, int& outHeight)
{
    // Halving rounds down, so a width of 5 gives 2 and the last column does not contribute; a side
    // of 1 stays 1.
    outWidth = std::max(1, width / 2);
    outHeight = std::max(1, height / 2);
    out.assign(static_cast<size_t>(outWidth) * outHeight * 4, 0);
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k) {
                    // The clamp matters when a side is already 1: both columns, or both rows, of
                    // the block then read the same pixel.
                    const int sx = std::min(width - 1, x * 2 + (k & 1)), sy = std::min(height - 1, y * 2 + (k >> 1));
                    sum += in[(static_cast<size_t>(sy) * width + sx) * 4 + c];
                }
                // Adding 2 rounds to the nearest value: 1, 2, 2, 2 sum to 7, and (7 + 2) / 4 gives
                // 2.
                out[(static_cast<size_t>(y) * outWidth + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
}

// Copies the DXT blocks of a piece's area (level 0) into its texture.
bool UploadCompressed(const TexturePiece& p, const BaseImage& picture)
{
    // A block covers 4 x 4 pixels, in 8 bytes for DXT1 and 16 for the other DXT formats. All
    // counts below are in blocks, and a row means a row of blocks.
    const int blockBytes = picture.compressedFormat == 1 ? 8 : 16;
    const int blocksAcross = (picture.width + 3) / 4;   // a partial block at the edges counts
    const int blocksDown = (picture.height + 3) / 4;
    D3DLockedRect locked{};
    if (p.texture->LockRect(0, locked, nullptr, 0) != kD3DOk) {
        WriteLog("テクスチャのロックに失敗しました\n");
        return false;
    }
    // Covered sizes round up to whole blocks, so 30 pixels take 8 rows, and are then limited to
    // the blocks the picture has beyond the piece's origin.
    const int rows = std::min(p.coveredHeight / 4 + (p.coveredHeight % 4 ? 1 : 0), blocksDown - p.y / 4);
    const int across = std::min(p.coveredWidth / 4 + (p.coveredWidth % 4 ? 1 : 0), blocksAcross - p.x / 4);
    for (int row = 0; row < rows; ++row) {
        const size_t from = (static_cast<size_t>(p.y / 4 + row) * blocksAcross + p.x / 4) * blockBytes;
        // Stops at the first row that would read past the end of the picture's data; the rows
        // already copied stay.
        if (from + static_cast<size_t>(across) * blockBytes > static_cast<size_t>(picture.pixelBytesTotal)) break;
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(row) * locked.pitch, picture.pixels + from,
                    static_cast<size_t>(across) * blockBytes);
    }
    p.texture->UnlockRect(0);
    return true;
}

// Fills every piece of the set from the picture's area that starts at
// (areaX, areaY) in the set.
void UploadBaseImage(TextureSet& set, const BaseImage& picture, const BaseImage* alpha)
{
    D3D9Device* device = Graphics().device;
    const bool compressedTexture = D3DFormatIsCompressed(set.format);
    ColorData textureColor{};
    // A format without a known pixel layout cannot be converted into, so the upload ends before
    // touching a piece.
    if (!compressedTexture && !ColorDataForFormat(set.format, textureColor)) return;
    std::vector<uint8_t> argb, next;
    bool zeroAlpha = false;   // the picture replaces every piece: the mark is made anew
    for (int i = 0; i < set.pieceCount; ++i) {
        TexturePiece& p = set.pieces[i];
        if (!p.texture) continue;
        // The mark means that texels with zero alpha may exist. It is set without looking at
        // pixels for DXT data, for draw targets, and for pieces whose texture is larger than the
        // part covered, as the rest was cleared to zero.
        zeroAlpha = zeroAlpha || compressedTexture || picture.compressedFormat || set.drawTarget ||
                    p.coveredWidth < p.textureWidth || p.coveredHeight < p.textureHeight;
        if (compressedTexture || picture.compressedFormat) {
            // Blocks are copied as they are, never packed or unpacked. A DXT picture whose format
            // was replaced by a plain one is therefore refused, as is a plain picture for a DXT
            // texture, and the whole upload ends with the set's mark unchanged.
            if (!compressedTexture || !picture.compressedFormat) {
                WriteLog("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
                return;
            }
            UploadCompressed(p, picture);
            continue;
        }
        // A picture smaller than the set fills only what it reaches; pieces wholly beyond it are
        // skipped.
        const int w = std::min(p.coveredWidth, picture.width - p.x), h = std::min(p.coveredHeight, picture.height - p.y);
        if (w <= 0 || h <= 0) continue;
        ToArgb(picture, p.x, p.y, w, h, argb);
        ApplyAlphaRules(set, picture, alpha, p.x, p.y, w, h, argb);
        zeroAlpha = zeroAlpha || w < p.coveredWidth || h < p.coveredHeight;
        // Looks at every fourth byte, the alpha, and stops at the first zero; once the mark is
        // set, later pieces are not searched.
        for (size_t k = 3; k < argb.size() && !zeroAlpha; k += 4) zeroAlpha = argb[k] == 0;
        ColorData argbColor;
        MakeA8R8G8B8ColorData(argbColor);
        if (set.drawTarget) {
            // A draw target cannot be locked: fill a system-memory surface and copy it over.
            D3D9Surface* staging = nullptr;
            if (device->CreateOffscreenPlainSurface(static_cast<uint32_t>(p.textureWidth), static_cast<uint32_t>(p.textureHeight),
                                                    set.format, kPoolSystemMem, &staging) != kD3DOk) {
                WriteLog("画像転送用のシステムメモリテクスチャの作成に失敗しました\n");
                return;
            }
            D3DLockedRect locked{};
            if (staging->LockRect(locked, nullptr, 0) == kD3DOk) {
                // The staging surface is as large as the whole texture, so the part outside the
                // picture is cleared before it is copied over too.
                std::memset(locked.bits, 0, static_cast<size_t>(locked.pitch) * p.textureHeight);
                ConvertBaseImage(argb.data(), w * 4, argbColor, static_cast<uint8_t*>(locked.bits), locked.pitch, textureColor, 0, 0, w, h);
                staging->UnlockRect();
            }
            // This copy needs a system-memory source and a default-pool target of the same format,
            // which is why the staging surface is made with set.format.
            if (device->UpdateSurface(staging, nullptr, p.surface, nullptr) != kD3DOk) {
                WriteLog("描画可能テクスチャへの画像の転送に失敗しました\n");
            }
            staging->Release();
            continue;
        }
        // Levels are made from the covered size, not the texture size. Halving rounds down, so the
        // result always fits: 300 in a 512 texture goes to 150 in 256, then 75 in 128.
        int levelWidth = w, levelHeight = h;
        for (uint32_t level = 0; level < p.texture->LevelCount(); ++level) {
            if (level > 0) {
                // The level sizes are both input and output here. That works because HalveArgb
                // takes the old sizes by value before it writes the new ones. The swap makes this
                // level the source of the next.
                HalveArgb(argb, levelWidth, levelHeight, next, levelWidth, levelHeight);
                argb.swap(next);
            }
            D3DLockedRect locked{};
            if (p.texture->LockRect(level, locked, nullptr, 0) != kD3DOk) {
                WriteLog(level == 0 ? "テクスチャのロックに失敗しました\n" : "ミップマップテクスチャのロックに失敗しました\n");
                break;
            }
            ConvertBaseImage(argb.data(), levelWidth * 4, argbColor, static_cast<uint8_t*>(locked.bits), locked.pitch,
                             textureColor, 0, 0, levelWidth, levelHeight);
            p.texture->UnlockRect(level);
        }
    }
    set.zeroAlphaTexels = zeroAlpha;
}

// The draw table of a handle's area over the set's pieces.
bool BuildDrawTable(ImageRecord& r)
{
    // A handle may show only an area of its set, so each piece is clipped to that area and pieces
    // outside it get no entry.
    const TextureSet& set = *r.textureSet;
    EngineFree(r.draws);
    r.draws = nullptr;
    r.drawCount = 0;
    std::vector<PieceDrawInfo> draws;
    for (int i = 0; i < set.pieceCount; ++i) {
        TexturePiece& p = set.pieces[i];
        const int left = std::max(p.x, r.areaX), right = std::min(p.x + p.coveredWidth, r.areaX + r.width);
        const int top = std::max(p.y, r.areaY), bottom = std::min(p.y + p.coveredHeight, r.areaY + r.height);
        if (left >= right || top >= bottom) continue;
        PieceDrawInfo d{};
        // Points into the set's piece array, so that array must neither move nor be freed while
        // the table is in use.
        d.piece = &p;
        // The offsets count from the handle's corner, the area from the piece's. In a 640-wide
        // image cut into 512 and 128, the second piece has offsetX 512, areaX 0 and width 128.
        d.offsetX = left - r.areaX, d.offsetY = top - r.areaY;
        d.areaX = left - p.x, d.areaY = top - p.y;
        d.width = right - left, d.height = bottom - top;
        d.left = static_cast<float>(d.offsetX), d.right = static_cast<float>(d.offsetX + d.width);
        d.top = static_cast<float>(d.offsetY), d.bottom = static_cast<float>(d.offsetY + d.height);
        // Coordinates are fractions of the texture, not of the covered part: 300 pixels in a 512
        // texture end at u1 = 0.5859375, which keeps the padding out of the drawing.
        d.u0 = static_cast<float>(d.areaX) / p.textureWidth;
        d.u1 = static_cast<float>(d.areaX + d.width) / p.textureWidth;
        d.v0 = static_cast<float>(d.areaY) / p.textureHeight;
        d.v1 = static_cast<float>(d.areaY + d.height) / p.textureHeight;
        const float cx[4] = {d.left, d.right, d.left, d.right}, cy[4] = {d.top, d.top, d.bottom, d.bottom};
        for (int k = 0; k < 4; ++k) {
            // The diagonal runs from the handle's bottom left to its top right, and corners on it
            // count as above. In a 100 x 50 handle, (100, 0) gives 0 <= 0, true, and (100, 50)
            // gives 50 <= 0, false.
            d.aboveDiagonal[k] = cy[k] <= r.height - cx[k] * r.height / static_cast<float>(r.width);
        }
        draws.push_back(d);
    }
    if (draws.empty()) {
        WriteLog("テクスチャ描画情報の作成に失敗しました\n");
        return false;
    }
    r.draws = static_cast<PieceDrawInfo*>(EngineAlloc(draws.size() * sizeof(PieceDrawInfo), "image draw", 0));
    if (!r.draws) {
        WriteLog("画像描画情報格納用メモリの確保に失敗しました\n");
        return false;
    }
    std::memcpy(r.draws, draws.data(), draws.size() * sizeof(PieceDrawInfo));
    r.drawCount = static_cast<int32_t>(draws.size());
    return true;
}

// Callers check the result for null, which stands for a handle that names no image.
ImageRecord* Resolve(Handle image)
{
    return static_cast<ImageRecord*>(ResolveHandle(Images(), image));
}

// Makes the handle, the texture set and its textures for a picture of this size.
Handle CreateImage(int width, int height, bool alphaChannel, int compressedFormat, int mipCount, bool drawTarget,
                   int forcedBitDepth = 0, bool noSplit = false)
{
    GraphicsDevice& g = Graphics();
    if (!g.running || !g.device) return kInvalidHandle;
    WaitIfInactive();
    void* memory = nullptr;
    const Handle handle = AllocateHandleSlot(Images(), sizeof(ImageRecord), &memory);
    if (handle == kInvalidHandle) return kInvalidHandle;
    auto* r = static_cast<ImageRecord*>(memory);
    r->handle = handle;
    r->movie = -1;
    r->width = width, r->height = height;
    auto* set = static_cast<TextureSet*>(EngineAllocZeroed(sizeof(TextureSet), "texture set", 0));
    // Stored before the check, so that DeleteImage sees the same state the record is in; it
    // accepts a null set.
    r->textureSet = set;
    if (!set) {
        DeleteImage(handle);
        return kInvalidHandle;
    }
    set->referenceCount = 1;
    set->drawTarget = drawTarget;
    set->defaultPool = drawTarget;
    // Draw targets count as having an alpha channel whatever was asked, which leads RoleFormat to
    // the alpha draw-target format.
    set->alphaChannel = alphaChannel || drawTarget;
    set->alphaTest = !set->alphaChannel;   // the engine's alpha-test setting, on for pictures without alpha
    set->zeroAlphaTexels = true;           // the textures start cleared, until a picture is uploaded
    set->compressedFormat = compressedFormat;
    set->mipLevels = mipCount > 0 ? mipCount : g_images.mipSetting;
    // A forced depth wins; otherwise alpha images take 32 bits, and images without alpha take 16
    // only on a 16-bit screen.
    set->bitDepth = forcedBitDepth ? forcedBitDepth : set->alphaChannel ? 32 : (ScreenBits() == 16 ? 16 : 32);
    set->transparentColour = g_images.transparentColour;
    set->width = width, set->height = height;
    const std::vector<int> across = SplitImageLength(width, drawTarget || noSplit, g.maxTextureSize, ScreenWidth());
    const std::vector<int> down = SplitImageLength(height, drawTarget || noSplit, g.maxTextureSize, ScreenWidth());
    // The pieces form a grid, one for each pairing of a column width with a row height, stored row
    // by row: 3 widths and 2 heights give 6.
    set->pieceCount = static_cast<int32_t>(across.size() * down.size());
    set->pieces = static_cast<TexturePiece*>(EngineAllocZeroed(sizeof(TexturePiece) * set->pieceCount, "texture pieces", 0));
    if (!set->pieces) {
        DeleteImage(handle);
        return kInvalidHandle;
    }
    int index = 0, y = 0;
    for (const int h : down) {
        int x = 0;
        for (const int w : across) {
            TexturePiece& p = set->pieces[index++];
            p.x = x, p.y = y;
            p.textureWidth = w, p.textureHeight = h;
            // The last column and row may be larger than what is left: one 512 piece for a width
            // of 300 covers 300.
            p.coveredWidth = std::min(w, width - x), p.coveredHeight = std::min(h, height - y);
            x += w;
        }
        y += h;
    }
    if (!CreateImageTextures(*set) || !BuildDrawTable(*r)) {
        DeleteImage(handle);
        return kInvalidHandle;
    }
    return handle;
}

}  // namespace

// Gives the texture sizes, in order, that together cover a length. After the start, e is the
// largest halving of the limit that does not exceed the length, but at least 8.
std::vector<int> SplitImageLength(int length, bool noSplit, int maxTexture, int screenWidth, bool overrideSet)
{
    if (length <= 8) return {8};
    const int m = std::max(8, maxTexture);
    int e = m;
    while (e > length && e > 8) e /= 2;
    // A length is cut when cutting is allowed and it reaches the screen width, or, even with
    // noSplit, when the next larger size would exceed the texture limit.
    const bool cut = (!noSplit && (overrideSet || length >= screenWidth)) || 2 * e > m;
    // Uncut, the length gets one texture: 256 stays 256, 300 takes 512.
    if (!cut) return {e == length ? e : 2 * e};
    std::vector<int> pieces;
    int rest = length;
    for (;;) {
        pieces.push_back(e);
        rest -= e;
        if (rest <= 0) break;
        // When more than three quarters of e would remain, doubling the last piece is preferred to
        // adding small ones. For 1000, 512 leaves 488, more than 384, so the result is one piece
        // of 1024. For 640, 512 leaves 128, and the result is 512 and 128.
        if (rest > e * 3 / 4 && e < m) break;
        while (e > rest && e > 8) e /= 2;
    }
    if (rest > 0) pieces.back() *= 2;
    const size_t n = pieces.size();
    // Two equal pieces at the end are joined when the limit allows. A length of 28 first gives 16,
    // 8, 8 and ends as 16, 16. This happens once, so the new pair is not joined again.
    if (n >= 2 && pieces[n - 1] == pieces[n - 2] && pieces[n - 1] * 2 <= m) {
        pieces.pop_back();
        pieces.back() *= 2;
    }
    return pieces;
}

// Gives the channel layout for writing pixels in a device format. False, with the output
// untouched, for formats without a case, among them all DXT formats.
bool ColorDataForFormat(D3DFormat format, ColorData& color)
{
    switch (format) {
    case kFmtA8R8G8B8: MakeA8R8G8B8ColorData(color); return true;
    case kFmtX8R8G8B8: MakeX8R8G8B8ColorData(color); return true;
    case kFmtR8G8B8: MakeFullColorData(color); return true;
    case kFmtR5G6B5: MakeColorDataFromMasks(color, 16, 0xF800, 0x7E0, 0x1F, 0); return true;
    case kFmtX1R5G5B5: MakeColorDataFromMasks(color, 16, 0x7C00, 0x3E0, 0x1F, 0); return true;
    case kFmtA1R5G5B5: MakeColorDataFromMasks(color, 16, 0x7C00, 0x3E0, 0x1F, 0x8000); return true;
    case kFmtA4R4G4B4: MakeColorDataFromMasks(color, 16, 0xF00, 0xF0, 0xF, 0xF000); return true;
    default: return false;
    }
}

Handle CreateImageFromBaseImage(const BaseImage& picture, const BaseImage* alpha)
{
    // A companion of another size refuses the whole image, and this is tested before a compressed
    // one is dropped.
    if (alpha && alpha->pixels && (alpha->width != picture.width || alpha->height != picture.height)) return kInvalidHandle;
    if (alpha && alpha->compressedFormat) alpha = nullptr;   // read pixel by pixel: never a DXT block stream
    const bool alphaChannel = (alpha && alpha->pixels) || picture.color.alphaWidth > 0;
    const Handle handle = CreateImage(picture.width, picture.height, alphaChannel, picture.compressedFormat, picture.mipCount, false);
    if (handle == kInvalidHandle) return handle;
    UploadBaseImage(*Resolve(handle)->textureSet, picture, alpha && alpha->pixels ? alpha : nullptr);
    return handle;
}

int UploadImagePixels(Handle image, const BaseImage& picture, const BaseImage* alpha)
{
    ImageRecord* r = Resolve(image);
    if (!r || !r->textureSet || r->width != picture.width || r->height != picture.height) return -1;
    // Unlike at creation, a companion that does not fit is ignored here and the picture is
    // uploaded without it.
    if (alpha && (!alpha->pixels || alpha->compressedFormat || alpha->width != picture.width || alpha->height != picture.height)) {
        alpha = nullptr;
    }
    UploadBaseImage(*r->textureSet, picture, alpha);
    return 0;
}

Handle MakeDrawTargetImage(int width, int height, bool withAlpha)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return kInvalidHandle;
    return CreateImage(width, height, withAlpha, 0, 0, true);
}

Handle MakeGlyphCacheImage(int width, int height, bool antiAliased)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return kInvalidHandle;
    // Forced to 16 bits and not split, so the cache normally sits in one texture, as
    // WriteImageRows needs: it writes to the first piece only.
    return CreateImage(width, height, antiAliased, 0, 0, false, 16, true);
}

// Copies raw bytes with no conversion, so the source must already be in the texture's format and
// rowBytes must fit the locked width. The source starts at row top, not at row 0 of the image.
bool WriteImageRows(Handle image, int top, int bottom, int width, const uint8_t* source, size_t sourcePitch, size_t rowBytes)
{
    const ImageRecord* r = Resolve(image);
    if (!r || !r->textureSet || r->textureSet->pieceCount < 1 || !r->textureSet->pieces[0].texture) return false;
    const TexturePiece& piece = r->textureSet->pieces[0];
    if (top < 0 || top >= bottom || bottom > piece.textureHeight || width <= 0 || width > piece.textureWidth) return false;
    const D3DRect rect{0, top, width, bottom};
    D3DLockedRect locked{};
    if (piece.texture->LockRect(0, locked, &rect, 0) != kD3DOk) return false;
    for (int y = top; y < bottom; ++y) {
        // The lock covers just the rectangle, so its first byte belongs to row top, hence y - top
        // on both sides.
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y - top) * locked.pitch,
                    source + static_cast<size_t>(y - top) * sourcePitch, rowBytes);
    }
    piece.texture->UnlockRect(0);
    return true;
}

Handle LoadImageFile(const char* fileName, int)
{
    if (!Graphics().running || !fileName) return kInvalidHandle;
    WaitIfInactive();
    BaseImage picture{}, alpha{};
    if (LoadBaseImage(fileName, picture, alpha, 0) >= 0) {
        // The upload copies the pixels into the textures, so both pictures can be released right
        // after it. Failing to remember the file name does not fail the load.
        const Handle handle = CreateImageFromBaseImage(picture, &alpha);
        if (handle != kInvalidHandle) RememberImageFile(handle, fileName);
        ReleaseBaseImage(picture);
        ReleaseBaseImage(alpha);
        return handle;
    }
    // Opened only to tell a missing file from one that exists but could not be decoded; the two
    // are logged differently.
    const FileHandle file = FileOpen(GamePath(fileName), 0, 1, 0);
    if (!file) {
        WriteLogFormat("グラフィックファイル %s がありません", fileName);
        return kInvalidHandle;
    }
    FileClose(file);
    // A file no picture decoder accepts would go to the movie layer, which this
    // engine does not have.
    WriteLogFormat("右記のグラフィックファイルのロードに失敗しました：%s \n", fileName);
    return kInvalidHandle;
}

int DeleteImage(Handle image)
{
    ImageRecord* r = Resolve(image);
    if (!r) return -1;
    // The back buffer is selected first, so the device is not left drawing into a surface about to
    // be released.
    if (GetDrawTarget() == image) SelectDrawTarget(-2);
    DropTextureSet(r->textureSet);
    EngineFree(r->draws);
    // Drops this handle's share of the file name. It needs the record, so it comes before the slot
    // is given up.
    ShareImageFile(image, -1);
    return ReleaseHandleSlot(Images(), image);
}

void DeleteAllImages()
{
    DeleteAllHandles(Images(), DeleteImage);
}

int SetTransparentColor(int red, int green, int blue)
{
    if (ScreenBits() == 8) return 0;
    // Only the low 8 bits of each value count. 255, 0, 255 is stored as 0x00FF00FF, in the order
    // ApplyAlphaRules takes apart.
    g_images.transparentColour = (static_cast<uint32_t>(red & 0xFF) << 16) | (static_cast<uint32_t>(green & 0xFF) << 8) |
                                 static_cast<uint32_t>(blue & 0xFF);
    return 0;
}

void ResetImageSettings()
{
    g_images.transparentColour = 0;
}

int GetImageSize(Handle image, int& width, int& height)
{
    const ImageRecord* r = Resolve(image);
    if (!r) return -1;
    width = r->width;
    height = r->height;
    return 0;
}

ImageRecord* GetImageRecord(Handle image)
{
    return Resolve(image);
}

int RememberImageFile(Handle image, const char* fileName)
{
    ImageRecord* r = Resolve(image);
    if (!r) return -1;
    // The old name is dropped before the new one is known, so on a later failure the image has no
    // file and is passed over by ReloadImagesFromFiles.
    ShareImageFile(image, -1);
    char full[1024];
    if (!fileName || !MakeFullPath(full, fileName)) return -1;
    const size_t length = std::strlen(full);
    // One block holds a 32-bit reference count followed by the full path and its terminator: a
    // path of 20 characters takes 4 + 21 = 25 bytes.
    auto* block = static_cast<int32_t*>(EngineAlloc(sizeof(int32_t) + length + 1, "image file", 0));
    if (!block) {
        WriteLog("転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました\n");
        return -1;
    }
    block[0] = 1;
    std::memcpy(block + 1, full, length + 1);
    r->sourceFile = block;
    return 0;
}

// Makes two images refer to one file-name block; a source of -1 only gives up the image's own
// reference. A source without a file leaves the image without one too.
int ShareImageFile(Handle image, Handle from)
{
    ImageRecord* r = Resolve(image);
    if (!r) return -1;
    int32_t* shared = nullptr;
    if (from != -1) {
        // Resolved before anything changes, so an invalid source leaves the image's own file name
        // in place.
        ImageRecord* source = Resolve(from);
        if (!source) return -1;
        shared = source->sourceFile;
    }
    if (r->sourceFile && --r->sourceFile[0] == 0) EngineFree(r->sourceFile);
    r->sourceFile = shared;
    if (shared) ++shared[0];
    return 0;
}

void ReleaseImageTextures()
{
    HandleTable& table = Images();
    for (int i = 0; i < table.highWater; ++i) {
        // Slots below highWater can be empty, and a record may have no set; both are skipped.
        auto* r = static_cast<ImageRecord*>(table.slots[i]);
        if (r && r->textureSet) ReleasePieceTextures(*r->textureSet);
    }
}

int RecreateImageTextures()
{
    HandleTable& table = Images();
    int result = 0;
    for (int i = 0; i < table.highWater; ++i) {
        auto* r = static_cast<ImageRecord*>(table.slots[i]);
        // A failure is noted but does not stop the loop, so the other images still get their
        // textures back.
        if (r && r->textureSet && !CreateImageTextures(*r->textureSet)) result = -1;
    }
    return result;
}

void ReloadImagesFromFiles()
{
    WriteLog("グラフィックを復帰します\n");
    HandleTable& table = Images();
    const int32_t* decodedFile = nullptr;
    BaseImage picture{}, alpha{};
    bool decoded = false;
    for (int i = 0; i < table.highWater; ++i) {
        auto* r = static_cast<ImageRecord*>(table.slots[i]);
        if (!r || !r->sourceFile || !r->textureSet) continue;
        // Blocks are compared by address, not by path, so only images sharing a block through
        // ShareImageFile save a decode. A failed decode is remembered the same way and not tried
        // again for the images that follow.
        if (r->sourceFile != decodedFile) {   // consecutive images of the same file share the decode
            ReleaseBaseImage(picture);
            ReleaseBaseImage(alpha);
            decoded = LoadBaseImage(reinterpret_cast<const char*>(r->sourceFile + 1), picture, alpha, 0) >= 0;
            decodedFile = r->sourceFile;
        }
        if (decoded) UploadBaseImage(*r->textureSet, picture, alpha.pixels ? &alpha : nullptr);
    }
    ReleaseBaseImage(picture);
    ReleaseBaseImage(alpha);
}
