// font_rasterizer_gdi.cpp - fonts through GDI: CreateFontW with the Shift_JIS
// character set, GetTextMetricsW, and GetGlyphOutlineW's 1-bit and 17-level
// bitmaps, which already have the layout PlatformGlyph describes.
#include "engine/platform/font/font_rasterizer.h"

#include <windows.h>

#include "engine/platform/system/wide_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "engine/platform/system/plain_file.h"

// Lets GDI match, scale and draw the fonts, and copies its answers into the shared structures.
// Each PlatformFont owns a GDI font and a memory DC in which that font stays selected from
// creation to deletion, so the metric, name and glyph calls can simply ask the DC. A glyph is
// asked for twice, first for its size and measures, then for its bits.
struct PlatformFont {
    HFONT font = nullptr;
    HDC dc = nullptr;   // a memory DC with the font selected, for the questions
    HGDIOBJ previous = nullptr;
};

PlatformFont* PlatformCreateFont(const char* face, int height, int weight, bool italic)
{
    if (height == 0 || height > 2048 || height < -2048) return nullptr;
    // The default name is written in escapes, so it does not depend on the encoding the source is
    // read in.
    const std::wstring name = face && *face ? Wide(ShiftJisToUtf8(face)) : std::wstring(L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF");
    HFONT font = CreateFontW(height, 0, 0, 0, weight, italic, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, name.c_str());
    // GDI substitutes a near face for a name it lacks, so null here means creation failed, not
    // that the name is unknown.
    if (!font) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        DeleteObject(font);
        return nullptr;
    }
    auto* result = new PlatformFont;
    result->font = font;
    result->dc = dc;
    result->previous = SelectObject(dc, font);
    return result;
}

void PlatformDeleteFont(PlatformFont* font)
{
    if (!font) return;
    // A font should not be deleted while it is selected into a DC, so the old object goes back
    // first.
    SelectObject(font->dc, font->previous);
    DeleteDC(font->dc);
    DeleteObject(font->font);
    delete font;
}

bool PlatformGetTextMetrics(PlatformFont* font, PlatformFontMetrics& metrics)
{
    TEXTMETRICW tm{};
    if (!font || !GetTextMetricsW(font->dc, &tm)) return false;
    metrics.ascent = tm.tmAscent;
    metrics.height = tm.tmHeight;
    metrics.maxCharWidth = tm.tmMaxCharWidth;
    return true;
}

std::string PlatformFontFamily(PlatformFont* font)
{
    wchar_t name[LF_FACESIZE] = {};
    if (!font || GetTextFaceW(font->dc, LF_FACESIZE, name) <= 0) return std::string();
    // Room for 4 bytes per UTF-16 unit, where UTF-8 needs at most 3; the -1 below makes the result
    // include the terminator.
    char utf8[LF_FACESIZE * 4];
    const int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
    return n > 0 ? std::string(utf8) : std::string();
}

namespace {

void ReportMissingGlyph(PlatformFont* font, uint32_t codePoint)
{
    static std::set<std::pair<std::string, uint32_t>> reported;
    const std::string family = PlatformFontFamily(font);
    if (!reported.emplace(family, codePoint).second) return;
    std::fprintf(stderr, "font: no glyph for U+%04X in %s\n", static_cast<unsigned>(codePoint), family.c_str());
}

}  // namespace

bool PlatformGetGlyph(PlatformFont* font, uint32_t codePoint, GlyphFormat format, PlatformGlyph& glyph)
{
    glyph = PlatformGlyph{};
    // GetGlyphOutlineW is given one UTF-16 unit, so code points above 0xFFFF, which need a
    // surrogate pair, are refused.
    if (!font || codePoint == 0 || codePoint > 0xFFFF) return false;
    const auto unit = static_cast<wchar_t>(codePoint);
    WORD index = 0;
    if (codePoint >= 0x20 && GetGlyphIndicesW(font->dc, &unit, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index == 0xFFFF) {
        ReportMissingGlyph(font, codePoint);   // GDI draws the face's default character
    }
    const UINT mode = format == GlyphFormat::Mono ? GGO_BITMAP : GGO_GRAY4_BITMAP;
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    const DWORD size = GetGlyphOutlineW(font->dc, unit, mode, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) return false;
    glyph.advance = gm.gmCellIncX;
    glyph.originX = gm.gmptGlyphOrigin.x;
    glyph.originY = gm.gmptGlyphOrigin.y;
    // The advance and origin are already set; box, pitch and bits keep their empty values from the
    // reset.
    if (size == 0) return true;   // nothing to draw (a space): no box
    glyph.boxWidth = static_cast<int>(gm.gmBlackBoxX);
    glyph.boxHeight = static_cast<int>(gm.gmBlackBoxY);
    glyph.pitch = format == GlyphFormat::Mono ? ((glyph.boxWidth + 31) / 32) * 4 : ((glyph.boxWidth + 3) / 4) * 4;
    // The buffer must hold all the bytes GDI asked for, even if that exceeds pitch * boxHeight;
    // the resize below then trims it to exactly the rows.
    glyph.bits.assign(std::max<size_t>(size, static_cast<size_t>(glyph.pitch) * glyph.boxHeight), 0);
    if (GetGlyphOutlineW(font->dc, unit, mode, &gm, size, glyph.bits.data(), &identity) == GDI_ERROR) return false;
    glyph.bits.resize(static_cast<size_t>(glyph.pitch) * glyph.boxHeight);
    return true;
}
