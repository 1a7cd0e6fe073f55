// font.h - font handles and their glyph caches, and the default font.
//
// A font renders the characters it is asked to draw into a ring of equal
// square cells held in a 16-bit memory picture and in a texture; the oldest
// glyph is replaced first. Edged fonts keep a second set of cells (the
// glyph's outline spread by the edge size) to the right of the glyph cells,
// with a texture of their own. The default font's settings are engine-wide;
// it is made again whenever they change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/handle.h"

constexpr int kMaxFonts = 40;

// The encoding of the text that string drawing and the glyph caches take:
// Shift_JIS, the engine's own, or UTF-8 (a translation drawn as written, any
// character of the Basic Multilingual Plane; what is not well-formed UTF-8,
// or lies beyond that plane, is drawn as U+FFFD). A character the face lacks
// is drawn as the face's missing-glyph box and reported once. Changing the
// encoding empties every font's cache (its characters are keyed by their
// value in the encoding).
enum class TextEncoding { ShiftJis, Utf8 };
void SetTextEncoding(TextEncoding encoding);
TextEncoding GetTextEncoding();

Handle CreateFontToHandle(const char* faceName, int size, int thickness, int fontType, int charSetIndex, int edgeSize,
                          int italic);   // handle or -1
int DeleteFontToHandle(Handle font);     // 0 or -1
int SetFontSpaceToHandle(int spacing, Handle font);   // extra pixels after each character
int SetDefaultFontSize(int size);        // 0; -1 means 16
int EnsureDefaultFont();                 // 0, or -1 when the default font cannot be made
Handle GetDefaultFont();
void InitializeFonts();                  // deletes every font, keeps the default font's settings
void DeleteAllFonts();
void ResetFontSettings();                // the default settings back to their start values
// After the device was re-created: every cache starts empty again.
void ResetFontCaches();

// One cached glyph, as string drawing uses it.
struct GlyphSlot {
    int16_t inUse;
    int16_t originX;
    int16_t ascentOffset;    // from the cell top to the glyph top
    int32_t index;           // the slot's own index
    int16_t boxWidth, boxHeight;
    int16_t advance;
    uint16_t character;      // back link to the character
};

struct FontView {
    int cellSize;
    int capacity;
    int nextSlot;
    int charSpacing;
    int charSetIndex;
    bool edged;
    Handle glyphImage;       // the cache texture's image (glyph cells)
    Handle edgeImage;        // edge cells, or -1
    int rowsPerColumn;       // cells down one column of the cache
};

// For string drawing and tests: the font's cache layout, or false for an invalid handle.
bool GetFontView(Handle font, FontView& view);
// Adds the characters of the text that are not cached yet (at most the
// capacity at once) and renders them. Returns -1 for an invalid handle.
int AddGlyphsToCache(Handle font, const char* text, int length);
// The cached glyph of a 16-bit character value, or null.
const GlyphSlot* FindGlyph(Handle font, uint16_t character);
// The top-left of a slot's cell in the cache picture.
void GlyphCellPosition(const FontView& view, int slot, int& x, int& y);
// The 16-bit value of the character at text[at] and its length in bytes:
// in Shift_JIS the first byte + the second x 256 (1 or 2 bytes under the
// font's character set), in UTF-8 its code point (1 to 4 bytes).
uint16_t CharacterAt(const char* text, int length, int at, int charSetIndex, int& bytes);
// A blank of the encoding (a space, an ideographic space): advances the pen, draws nothing.
bool IsBlankCharacter(uint16_t character);
// The bytes of the character at `at` in the encoding the text is drawn in:
// in Shift_JIS 2 for a lead byte with its trail byte after it, else 1; in
// UTF-8 the well-formed character's length, else 1.
size_t CharacterBytesAt(const std::string& text, size_t at);
