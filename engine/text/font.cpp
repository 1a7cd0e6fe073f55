// font.cpp - font handles, the glyph cache ring and the default font.
#include "engine/text/font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/core/screen.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"
#include "engine/platform/font/font_rasterizer.h"
#include "engine/text/encoding.h"

namespace {

// Makes fonts behind handles and renders their glyphs on demand into a per-font ring of equal
// cells, kept in memory and copied to textures. AddGlyphsToCache must run for a text before
// FindGlyph can return its glyphs; GetFontView and GlyphCellPosition then tell where the cells
// lie. Characters are keyed by the 16-bit value CharacterAt returns, whose meaning depends on the
// one encoding shared by all fonts. The default font is made from stored settings by
// EnsureDefaultFont, which keeps a few earlier ones for quick switching.
constexpr int kMaxCacheSlots = 2024;
constexpr uint16_t kSpace = 0x20;
constexpr uint16_t kFullWidthSpace = 0x4081;   // the bytes 0x81 0x40
constexpr uint16_t kIdeographicSpace = 0x3000;
constexpr uint16_t kReplacementCharacter = 0xFFFD;

TextEncoding g_encoding = TextEncoding::ShiftJis;

// Equality covers every field, and EnsureDefaultFont uses it to decide whether a font can be
// reused. A field added here but not compared would let a font with the wrong setting be picked.
struct FontSettings {
    char faceName[256];
    int size, thickness, fontType, charSetIndex, edgeSize, italic, charSpacing;
    bool operator==(const FontSettings& o) const
    {
        return std::strcmp(faceName, o.faceName) == 0 && size == o.size && thickness == o.thickness && fontType == o.fontType &&
               charSetIndex == o.charSetIndex && edgeSize == o.edgeSize && italic == o.italic && charSpacing == o.charSpacing;
    }
};

constexpr FontSettings kStartSettings = {"", 16, 6, 0, 1, 1, 0, 0};

struct FontRecord {
    int32_t checkCount;
    FontSettings settings;        // as given (after the -1 defaults)
    PlatformFont* platform;
    PlatformFontMetrics metrics;
    int32_t cellSize;
    // The offset of one lets zeroed memory mean an empty cache.
    uint16_t* characterIndex;     // 65536 entries: slot + 1, 0 when not cached
    GlyphSlot* slots;
    // nextSlot is where the next new glyph goes, in a ring: once all slots are used it points at
    // the oldest glyph.
    int32_t nextSlot, capacity;
    int32_t useTexture;
    int32_t cacheWidth, cacheHeight;   // the glyph cells' picture (the edge cells lie to its right)
    uint16_t* cachePixels;        // 16-bit pixels, (edged ? 2 : 1) x cacheWidth across
    Handle glyphImage, edgeImage;
};

// Default fonts made for earlier settings (a game switches between a few
// sizes every frame): switching back picks the one kept instead of making
// the font and its glyph cache again.
struct KeptDefaultFont {
    Handle font = kInvalidHandle;
    FontSettings settings = kStartSettings;
    uint32_t lastUse = 0;
};
constexpr int kKeptDefaultFonts = 4;

// `defaults` is what the game wants now and defaultMadeWith is what defaultFont was made from; a
// difference between them calls for a switch at the next EnsureDefaultFont.
struct FontState {
    FontSettings defaults;
    Handle defaultFont;
    FontSettings defaultMadeWith;
    // All zero between passes; AddGlyphsToCache clears what it set.
    uint8_t marks[65536];         // characters collected by the pass in progress
    KeptDefaultFont kept[kKeptDefaultFonts];
    uint32_t useClock;
};

FontState g_fonts = {kStartSettings, kInvalidHandle, kStartSettings, {}, {}, 0};

HandleTable& Fonts()
{
    return *GetHandleTable(kHandleFont);
}

FontRecord* Resolve(Handle font)
{
    return static_cast<FontRecord*>(ResolveHandle(Fonts(), font));
}

bool Edged(const FontRecord& f) { return (f.settings.fontType & 1) != 0; }
bool AntiAliased(const FontRecord& f) { return (f.settings.fontType & 2) != 0; }
// 0 for a font without an edge, even though its settings may hold an edge size, so the layout sums
// can add it unconditionally.
int EdgeSize(const FontRecord& f) { return Edged(f) ? f.settings.edgeSize : 0; }
int CachePitch(const FontRecord& f) { return f.cacheWidth * (Edged(f) ? 2 : 1); }

// A cache pixel: white, with the coverage level 0-16 as its alpha.
uint16_t CachePixel(const FontRecord& f, int level)
{
    // Sixteen levels must fit four alpha bits: level 16 gives 0xFFFF, 9 gives 0x8FFF, and both 1
    // and 0 give the transparent 0x0FFF.
    if (AntiAliased(f)) return static_cast<uint16_t>((level > 0 ? (level - 1) << 12 : 0) | 0x0FFF);   // A4R4G4B4
    return level >= 8 ? 0xFFFF : 0x7FFF;                                                                 // A1R5G5B5
}

// Slots run down the columns: with 24-pixel cells in a height of 512 there are 21 rows, so slot 25
// lies at x 24, y 96. GlyphCellPosition must use the same order, or the wrong cells get drawn.
void CellOrigin(const FontRecord& f, int slot, int& x, int& y)
{
    const int rows = f.cacheHeight / f.cellSize;
    x = (slot / rows) * f.cellSize;
    y = (slot % rows) * f.cellSize;
}

// Needed because a reused cell still holds the previous glyph, and a smaller new one would not
// cover it.
void ClearCell(FontRecord& f, int x, int y)
{
    const uint16_t empty = CachePixel(f, 0);
    const int pitch = CachePitch(f);
    for (int row = 0; row < f.cellSize; ++row) {
        uint16_t* line = f.cachePixels + static_cast<size_t>(y + row) * pitch;
        std::fill(line + x, line + x + f.cellSize, empty);
        if (Edged(f)) std::fill(line + f.cacheWidth + x, line + f.cacheWidth + x + f.cellSize, empty);
    }
}

// Sends the cache rows [top, bottom) to the textures.
void UploadRows(FontRecord& f, int top, int bottom)
{
    // An empty range means that no glyph was rendered, so the batch need not be flushed.
    if (top >= bottom) return;
    FlushVertexBatch();   // glyphs queued before keep the cells they were queued with
    const int pitch = CachePitch(f);
    for (int half = 0; half < (Edged(f) ? 2 : 1); ++half) {
        // The glyph and edge pictures lie side by side in one row, so the second starts cacheWidth
        // pixels in, and the stride spans both.
        const uint16_t* first = f.cachePixels + static_cast<size_t>(top) * pitch + half * f.cacheWidth;
        WriteImageRows(half == 0 ? f.glyphImage : f.edgeImage, top, bottom, f.cacheWidth, reinterpret_cast<const uint8_t*>(first),
                       static_cast<size_t>(pitch) * 2, static_cast<size_t>(f.cacheWidth) * 2);
    }
}

// Coverage levels 0-16 of a glyph's black box.
std::vector<uint8_t> Coverage(const PlatformGlyph& glyph, bool mono)
{
    std::vector<uint8_t> levels(static_cast<size_t>(glyph.boxWidth) * glyph.boxHeight, 0);
    for (int y = 0; y < glyph.boxHeight; ++y) {
        for (int x = 0; x < glyph.boxWidth; ++x) {
            const uint8_t* row = &glyph.bits[static_cast<size_t>(y) * glyph.pitch];
            // Mono rows hold one bit per pixel, highest bit first: x = 10 is bit 5 of byte 1, and
            // a set bit counts as full coverage, 16. Gray rows hold one byte per pixel.
            levels[static_cast<size_t>(y) * glyph.boxWidth + x] =
                mono ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 16 : 0) : std::min<uint8_t>(row[x], 16);
        }
    }
    return levels;
}

// Takes the next slot of the ring, draws the character into its cell and widens top and bottom to
// include the cell's rows. The texture is not touched; the caller uploads the range afterwards.
void RenderGlyph(FontRecord& f, uint16_t character, int& top, int& bottom)
{
    const int slot = f.nextSlot;
    GlyphSlot& s = f.slots[slot];
    // Must come before the slot is overwritten, since s.character is the way back to the old index
    // entry. Left in place, that entry would return the new glyph for the old character.
    if (s.inUse) f.characterIndex[s.character] = 0;   // the oldest glyph leaves the cache
    f.nextSlot = f.nextSlot + 1 >= f.capacity ? 0 : f.nextSlot + 1;
    // Registered with zero sizes before rendering, so a character the platform cannot supply is
    // cached as an empty glyph and not tried again on every draw.
    s = GlyphSlot{1, 0, 0, slot, 0, 0, 0, character};
    f.characterIndex[character] = static_cast<uint16_t>(slot + 1);
    int cellX, cellY;
    CellOrigin(f, slot, cellX, cellY);
    ClearCell(f, cellX, cellY);
    top = std::min(top, cellY);
    bottom = std::max(bottom, cellY + f.cellSize);

    // Under UTF-8 the key is already the code point; otherwise it is the Shift_JIS byte pair.
    const uint32_t codePoint = g_encoding == TextEncoding::Utf8 ? character : ShiftJisCodePoint(character);
    const bool mono = !AntiAliased(f);
    PlatformGlyph glyph;
    const int edge = EdgeSize(f);
    if (!PlatformGetGlyph(f.platform, codePoint, mono ? GlyphFormat::Mono : GlyphFormat::Gray4, glyph)) {
        WriteLog("GetGlyphOutline 関数が失敗しました\n");   // drawn as nothing
        return;
    }
    s.advance = static_cast<int16_t>(glyph.advance + 2 * edge);
    // A blank keeps its advance, set above, but has a zero box.
    if (IsBlankCharacter(character) || glyph.boxWidth == 0) return;
    s.originX = static_cast<int16_t>(glyph.originX);
    // Measured from the top of the line: an ascent of 14 and an originY of 12 put the box 2 pixels
    // down.
    s.ascentOffset = static_cast<int16_t>(f.metrics.ascent - glyph.originY);
    s.boxWidth = static_cast<int16_t>(std::min(glyph.boxWidth + 2 * edge, f.cellSize));
    s.boxHeight = static_cast<int16_t>(std::min(glyph.boxHeight + 2 * edge, f.cellSize));
    const std::vector<uint8_t> levels = Coverage(glyph, mono);
    const int pitch = CachePitch(f);
    // The glyph is shifted by the edge width to leave room for the edge on its left and top, and
    // is cut at the cell so that it cannot run into a neighbour.
    for (int y = 0; y < glyph.boxHeight && y + edge < f.cellSize; ++y) {
        for (int x = 0; x < glyph.boxWidth && x + edge < f.cellSize; ++x) {
            f.cachePixels[static_cast<size_t>(cellY + y + edge) * pitch + cellX + x + edge] =
                CachePixel(f, levels[static_cast<size_t>(y) * glyph.boxWidth + x]);
        }
    }
    if (!Edged(f)) return;
    // The edge: every covered pixel spread over a square of 2 x edge + 1.
    std::vector<int> spread(static_cast<size_t>(f.cellSize) * f.cellSize, 0);
    for (int y = 0; y < glyph.boxHeight; ++y) {
        for (int x = 0; x < glyph.boxWidth; ++x) {
            const int level = levels[static_cast<size_t>(y) * glyph.boxWidth + x];
            if (!level) continue;
            for (int dy = -edge; dy <= edge; ++dy) {
                for (int dx = -edge; dx <= edge; ++dx) {
                    const int tx = x + edge + dx, ty = y + edge + dy;
                    if (tx < 0 || ty < 0 || tx >= f.cellSize || ty >= f.cellSize) continue;
                    int& old = spread[static_cast<size_t>(ty) * f.cellSize + tx];
                    // Combines coverages so that overlaps strengthen each other without passing
                    // 16: 8 with 8 gives (256 - 8 x 8) / 16 = 12, and anything with 16 gives 16.
                    old = (256 - (16 - old) * (16 - level)) / 16;
                }
            }
        }
    }
    for (int y = 0; y < f.cellSize; ++y) {
        for (int x = 0; x < f.cellSize; ++x) {
            f.cachePixels[static_cast<size_t>(cellY + y) * pitch + f.cacheWidth + cellX + x] =
                CachePixel(f, spread[static_cast<size_t>(y) * f.cellSize + x]);
        }
    }
}

// Also clears up after a failed CreateFontToHandle, so the images may still be kInvalidHandle. The
// pointers are nulled so that the record shows it no longer has buffers.
void ReleaseFont(FontRecord& f)
{
    if (f.glyphImage > 0) DeleteImage(f.glyphImage);
    if (f.edgeImage > 0) DeleteImage(f.edgeImage);
    PlatformDeleteFont(f.platform);
    EngineFree(f.cachePixels);
    EngineFree(f.characterIndex);
    EngineFree(f.slots);
    f.platform = nullptr;
    f.cachePixels = nullptr;
    f.characterIndex = nullptr;
    f.slots = nullptr;
}

int DeleteFontHandle(Handle font)
{
    return DeleteFontToHandle(font);
}

}  // namespace

void SetTextEncoding(TextEncoding encoding)
{
    if (encoding == g_encoding) return;
    g_encoding = encoding;
    // The cached keys would mean other characters under the new encoding.
    ResetFontCaches();
}

TextEncoding GetTextEncoding()
{
    return g_encoding;
}

bool IsBlankCharacter(uint16_t character)
{
    return character == kSpace || character == (g_encoding == TextEncoding::Utf8 ? kIdeographicSpace : kFullWidthSpace);
}

// Gives 1 at or past the end, so a loop that steps by the result still moves on.
size_t CharacterBytesAt(const std::string& text, size_t at)
{
    int bytes = 1;
    if (at < text.size()) CharacterAt(text.c_str(), static_cast<int>(text.size()), static_cast<int>(at), 1, bytes);
    return static_cast<size_t>(bytes);
}

// Needs at < length. Sets `bytes` to what the character takes, at least 1, so callers can step
// through the text with it.
uint16_t CharacterAt(const char* text, int length, int at, int charSetIndex, int& bytes)
{
    if (g_encoding == TextEncoding::Utf8) {
        size_t taken = 1;
        const int32_t c = DecodeUtf8Character(text, static_cast<size_t>(length), static_cast<size_t>(at), taken);
        bytes = static_cast<int>(taken);
        // A code point above 0xFFFF does not fit the key and becomes the replacement character,
        // but `bytes` keeps its full length, so it is skipped as one character.
        return c < 0 || c > 0xFFFF ? kReplacementCharacter : static_cast<uint16_t>(c);
    }
    const auto first = static_cast<uint8_t>(text[at]);
    const bool lead = charSetIndex == 2 ? first >= 0x80 : (first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xFC);
    // A lead byte at the end of the text or before a zero is taken as a character of one byte, so
    // the terminator is not swallowed. The pair 82 A0 gives 0xA082.
    if (lead && at + 1 < length && text[at + 1] != '\0') {
        bytes = 2;
        return static_cast<uint16_t>(first | (static_cast<uint8_t>(text[at + 1]) << 8));
    }
    bytes = 1;
    return first;
}

Handle CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charSetIndex, int edgeSize, int italic)
{
    if (!IsEngineInitialized() || !IsGraphicsRunning() || !HasGraphicsDevice()) return kInvalidHandle;
    if (size == -1) size = 16;
    if (thickness == -1) thickness = 6;
    if (fontType == -1) fontType = 0;
    if (charSetIndex == -1) charSetIndex = 1;
    if (edgeSize == -1) edgeSize = 1;
    if (size <= 0 || size > 1024 || thickness < 0 || thickness > 10 || fontType < 0 || fontType > 3 || charSetIndex < 0 ||
        charSetIndex > 2 || edgeSize < 0 || edgeSize > 32) {
        return kInvalidHandle;
    }
    // An edge wider than 1 turns the edge on even for a plain type; a size of 1, also the default,
    // leaves the type as given.
    if (edgeSize > 1) fontType |= 1;
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    // Antialiasing is dropped on an 8-bit screen.
    if (bits == 8) fontType &= ~2;
    if (Fonts().liveCount >= kMaxFonts) {
        WriteLogFormat("作成できるフォントハンドル数 %d の限界を超えました", kMaxFonts);
        return kInvalidHandle;
    }
    void* memory = nullptr;
    const Handle handle = AllocateHandleSlot(Fonts(), sizeof(FontRecord), &memory);
    if (handle == kInvalidHandle) {
        WriteLog("フォント管理用メモリ領域の確保に失敗しました\n");
        return kInvalidHandle;
    }
    auto* f = static_cast<FontRecord*>(memory);
    FontSettings& s = f->settings;
    std::snprintf(s.faceName, sizeof s.faceName, "%s", faceName ? faceName : "");
    s.size = size, s.thickness = thickness, s.fontType = fontType, s.charSetIndex = charSetIndex;
    s.edgeSize = edgeSize, s.italic = italic ? 1 : 0, s.charSpacing = 0;
    // Set before the first possible failure, because ReleaseFont deletes whatever images these
    // name.
    f->glyphImage = f->edgeImage = kInvalidHandle;
    auto fail = [&](const char* message) {
        if (message) WriteLog(message);
        ReleaseFont(*f);
        ReleaseHandleSlot(Fonts(), handle);
        return kInvalidHandle;
    };
    f->platform = PlatformCreateFont(s.faceName, size, thickness * 100, italic != 0);
    if (!f->platform) return fail(s.faceName[0] ? "指定のフォントの作成に失敗しました\n" : "フォントの作成に失敗しました\n");
    if (!PlatformGetTextMetrics(f->platform, f->metrics)) return fail("ＤＣの取得に失敗しました\n");
    const int edge = EdgeSize(*f);
    // Room for the widest character plus 2 and the edge on both sides, rounded up to 8: width 16
    // with edge 1 gives 27 / 8 x 8 = 24. A height of 16 gives 18, so the square cell is 24.
    const int cellWidth = (f->metrics.maxCharWidth + 2 + 2 * edge + 7) / 8 * 8;
    const int cellHeight = (f->metrics.height + 2 * edge + 1) / 2 * 2;
    f->cellSize = std::max(cellWidth, cellHeight);
    // The texture cache: 512 x 512, grown until at least ten cells fit.
    int cacheWidth = 512, cacheHeight = 512;
    // Width and height double in turn, width first: 200-pixel cells fit 2 x 2 in 512 x 512, then 5
    // x 2 in 1024 x 512, which is enough.
    while ((cacheWidth / f->cellSize) * (cacheHeight / f->cellSize) < 10) {
        if (cacheHeight < cacheWidth) cacheHeight *= 2;
        else cacheWidth *= 2;
    }
    f->cacheWidth = cacheWidth, f->cacheHeight = cacheHeight;
    // 24-pixel cells give 21 x 21 = 441 slots; 8-pixel cells would give 4096 and are capped.
    f->capacity = std::min(kMaxCacheSlots, (cacheWidth / f->cellSize) * (cacheHeight / f->cellSize));
    const size_t pixels = static_cast<size_t>(CachePitch(*f)) * cacheHeight;
    f->cachePixels = static_cast<uint16_t*>(EngineAlloc(pixels * 2, "glyph cache", 0));
    f->characterIndex = static_cast<uint16_t*>(EngineAllocZeroed(65536 * sizeof(uint16_t), "glyph index", 0));
    f->slots = static_cast<GlyphSlot*>(EngineAllocZeroed(sizeof(GlyphSlot) * f->capacity, "glyph slots", 0));
    if (!f->cachePixels || !f->characterIndex || !f->slots) return fail("文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n");
    std::fill(f->cachePixels, f->cachePixels + pixels, CachePixel(*f, 0));
    f->glyphImage = MakeGlyphCacheImage(cacheWidth, cacheHeight, AntiAliased(*f));
    if (Edged(*f)) f->edgeImage = MakeGlyphCacheImage(cacheWidth, cacheHeight, AntiAliased(*f));
    if (f->glyphImage == kInvalidHandle || (Edged(*f) && f->edgeImage == kInvalidHandle)) {
        return fail("テクスチャ文字キャッシュの作成に失敗しました\n");
    }
    f->useTexture = 1;
    return handle;
}

int DeleteFontToHandle(Handle font)
{
    FontRecord* f = Resolve(font);
    if (!f) return -1;
    ReleaseFont(*f);
    // The default font and the kept list may both name this handle; they are cleared so that
    // EnsureDefaultFont makes a new font rather than using a dead one.
    if (font == g_fonts.defaultFont) g_fonts.defaultFont = kInvalidHandle;
    for (KeptDefaultFont& k : g_fonts.kept) {
        if (k.font == font) k.font = kInvalidHandle;
    }
    return ReleaseHandleSlot(Fonts(), font);
}

int SetFontSpaceToHandle(int spacing, Handle font)
{
    FontRecord* f = Resolve(font);
    if (!f) return -1;
    // Spacing does not change the glyph pictures, so the cache stays valid.
    f->settings.charSpacing = spacing;
    return 0;
}

void DeleteAllFonts()
{
    DeleteAllHandles(Fonts(), DeleteFontHandle);
    g_fonts.defaultFont = kInvalidHandle;
    for (KeptDefaultFont& k : g_fonts.kept) k = KeptDefaultFont{};
}

void ResetFontSettings()
{
    g_fonts.defaults = kStartSettings;
}

void InitializeFonts()
{
    WriteLog("フォントの初期化を行います\n");
    DeleteAllFonts();   // the default font is made again from its settings at its next use
    WriteLog("フォントの初期化は正常に終了しました\n");
}

// Empties the caches but keeps the fonts and textures. Old texture contents do no harm to lookups:
// with the index cleared no cell is found until its glyph is rendered and uploaded again.
void ResetFontCaches()
{
    HandleTable& table = Fonts();
    for (int i = 0; i < table.highWater; ++i) {
        auto* f = static_cast<FontRecord*>(table.slots[i]);
        if (!f || !f->characterIndex) continue;
        std::memset(f->characterIndex, 0, 65536 * sizeof(uint16_t));
        // The slots must be cleared with the index: a leftover inUse would make RenderGlyph erase
        // the entry of a character cached since.
        std::memset(f->slots, 0, sizeof(GlyphSlot) * f->capacity);
        f->nextSlot = 0;
        std::fill(f->cachePixels, f->cachePixels + static_cast<size_t>(CachePitch(*f)) * f->cacheHeight, CachePixel(*f, 0));
    }
}

int SetDefaultFontSize(int size)
{
    g_fonts.defaults.size = size == -1 ? 16 : size;
    return EnsureDefaultFont();
}

// Leaves a font matching `defaults` in defaultFont, or returns -1 with none. Handles kept here may
// be deleted when their entry is needed for other settings.
int EnsureDefaultFont()
{
    if (Resolve(g_fonts.defaultFont) && g_fonts.defaultMadeWith == g_fonts.defaults) return 0;
    const FontSettings& s = g_fonts.defaults;
    KeptDefaultFont* entry = nullptr;   // the one kept for these settings, else a free or the least recently used
    for (KeptDefaultFont& k : g_fonts.kept) {
        if (k.font != kInvalidHandle && k.settings == s) {
            entry = &k;
            break;
        }
        // A free entry beats a used one, and among used ones the smallest lastUse wins.
        if (!entry || (entry->font != kInvalidHandle && (k.font == kInvalidHandle || k.lastUse < entry->lastUse))) entry = &k;
    }
    if (entry->font == kInvalidHandle || !(entry->settings == s)) {
        if (entry->font != kInvalidHandle) DeleteFontToHandle(entry->font);
        entry->font = CreateFontToHandle(s.faceName[0] ? s.faceName : nullptr, s.size, s.thickness, s.fontType, s.charSetIndex,
                                         s.edgeSize, s.italic);
        if (entry->font == kInvalidHandle) {
            g_fonts.defaultFont = kInvalidHandle;
            return -1;
        }
        // Creation starts with spacing 0, so the wanted spacing is applied separately.
        SetFontSpaceToHandle(s.charSpacing, entry->font);
        entry->settings = s;
    }
    // Advances on a switch, not on the early return above, so lastUse orders the fonts by when
    // they were last switched to.
    entry->lastUse = ++g_fonts.useClock;
    g_fonts.defaultFont = entry->font;
    g_fonts.defaultMadeWith = s;
    return 0;
}

Handle GetDefaultFont()
{
    return g_fonts.defaultFont;
}

// A snapshot: nextSlot moves on when glyphs are added, so take a new view after that.
bool GetFontView(Handle font, FontView& view)
{
    const FontRecord* f = Resolve(font);
    if (!f) return false;
    view = FontView{f->cellSize, f->capacity, f->nextSlot, f->settings.charSpacing, f->settings.charSetIndex, Edged(*f),
                    f->glyphImage, f->edgeImage, f->cacheHeight / f->cellSize};
    return true;
}

void GlyphCellPosition(const FontView& view, int slot, int& x, int& y)
{
    x = (slot / view.rowsPerColumn) * view.cellSize;
    y = (slot % view.rowsPerColumn) * view.cellSize;
}

// Collects the uncached characters first, then renders them and uploads their rows once, which
// costs one batch flush instead of one per glyph.
int AddGlyphsToCache(Handle font, const char* text, int length)
{
    FontRecord* f = Resolve(font);
    if (!f) return -1;
    std::vector<uint16_t> collected;
    for (int at = 0, bytes = 1; at < length && text[at] != '\0'; at += bytes) {
        const uint16_t c = CharacterAt(text, length, at, f->settings.charSetIndex, bytes);
        // The mark keeps a character that occurs twice in the text from being rendered twice.
        if (f->characterIndex[c] || g_fonts.marks[c]) continue;
        g_fonts.marks[c] = 1;
        collected.push_back(c);
        // More characters than slots would overwrite glyphs of this same pass.
        if (static_cast<int>(collected.size()) >= f->capacity) break;
    }
    for (const uint16_t c : collected) g_fonts.marks[c] = 0;
    // Starts as an empty range, so UploadRows does nothing when every character was cached.
    int top = f->cacheHeight, bottom = 0;
    for (const uint16_t c : collected) RenderGlyph(*f, c, top, bottom);
    UploadRows(*f, top, bottom);
    return 0;
}

// Null when the font is invalid or the character is not cached. The slot pointed to can be given
// to another character by a later AddGlyphsToCache, so it should not be held across one.
const GlyphSlot* FindGlyph(Handle font, uint16_t character)
{
    const FontRecord* f = Resolve(font);
    if (!f || !f->characterIndex[character]) return nullptr;
    return &f->slots[f->characterIndex[character] - 1];
}
