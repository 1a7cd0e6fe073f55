// font_rasterizer.h - the font stand-in: fonts by face name and cell height,
// their metrics, and one glyph at a time as a 1-bit or 17-level bitmap with
// the measures a Windows glyph outline gives (black box, origin, advance).
//
// Faces are found through fontconfig ("ＭＳ ゴシック" and "MS Gothic" are
// aliases of IPAGothic, the proportional ones of IPAPGothic) and rasterised
// by FreeType. Metrics follow the Windows rules: the cell height is the
// font's winAscent + winDescent scaled to the asked height, the ascent is
// winAscent scaled, the widest advance is the maximum advance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlatformFont;

struct PlatformFontMetrics {
    int ascent;          // tmAscent
    int height;          // tmHeight
    int maxCharWidth;    // tmMaxCharWidth
};

enum class GlyphFormat { Mono = 1, Gray4 = 5 };

struct PlatformGlyph {
    int boxWidth, boxHeight;     // black box
    int originX, originY;        // origin of the black box: x from the pen, y above the baseline
    int advance;                 // cell increment
    int pitch;                   // bytes a row, a multiple of 4
    std::vector<uint8_t> bits;   // Mono: 1 bit a pixel, high bit first; Gray4: one level 0-16 a byte
};

// face: Shift_JIS text, empty for the default face. Null when no face matches.
PlatformFont* PlatformCreateFont(const char* face, int height, int weight, bool italic);
void PlatformDeleteFont(PlatformFont* font);
bool PlatformGetTextMetrics(PlatformFont* font, PlatformFontMetrics& metrics);
// One character by its Unicode code point; one the face lacks is its
// missing-glyph box (reported once). False when it cannot be drawn.
bool PlatformGetGlyph(PlatformFont* font, uint32_t codePoint, GlyphFormat format, PlatformGlyph& glyph);
// The family the face resolved to (UTF-8), for the log and tests.
std::string PlatformFontFamily(PlatformFont* font);
