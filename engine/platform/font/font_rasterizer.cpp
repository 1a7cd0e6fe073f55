// font_rasterizer.cpp - fonts through FreeType, their files found by the
// system's face matcher (font_match.h).
#include "engine/platform/font/font_rasterizer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "engine/platform/font/font_match.h"
#include "engine/platform/system/plain_file.h"

// Turns a face name and height into a scaled FreeType font, then draws single glyphs from it.
// Creation goes through MatchFace, which remembers the matcher's answers, and OpenFace, which
// remembers opened files, so fonts that resolve to one file and index share an FT_Face. A font
// owns just its FT_Size; a face has one active size at a time, so that size must be activated
// before the face is scaled or a glyph loaded. The FontLibrary destructor closes the faces and
// their sizes with them, so fonts must be deleted before it runs.
struct PlatformFont {
    FT_Face face;
    FT_Size size;
    bool bold;
    bool italic;
    PlatformFontMetrics metrics;
    std::string family;
};

namespace {

const char* DefaultFace()
{
    return reinterpret_cast<const char*>(u8"ＭＳ ゴシック");
}

struct FontLibrary {
    bool started = false;
    bool failed = false;
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> faces;   // open faces by file and index, shared by sizes
    std::map<std::string, std::pair<std::string, int>> matches;   // face name -> file and index
    ~FontLibrary()
    {
        for (auto& [key, face] : faces) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        PlatformStopFontMatch();
    }
};

FontLibrary& Library()
{
    static FontLibrary library;
    // started is set before the attempt, so a failed start is remembered and not retried. When the
    // matcher fails, FreeType is not initialised and library stays null.
    if (!library.started) {
        library.started = true;
        library.failed = !PlatformStartFontMatch() || FT_Init_FreeType(&library.library) != 0;
    }
    return library;
}

bool MatchFace(const std::string& family, std::string& file, int& index)
{
    FontLibrary& lib = Library();
    if (const auto it = lib.matches.find(family); it != lib.matches.end()) {
        file = it->second.first;
        index = it->second.second;
        return !file.empty();
    }
    // A miss is stored as an empty file name, so asking again for an unknown face returns false
    // without another matcher call.
    if (!PlatformMatchFontFile(family, file, index)) file.clear(), index = 0;
    lib.matches[family] = {file, index};
    return !file.empty();
}

FT_Face OpenFace(const std::string& file, int index)
{
    FontLibrary& lib = Library();
    const auto key = std::make_pair(file, index);
    if (const auto it = lib.faces.find(key); it != lib.faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(lib.library, file.c_str(), index, &face) != 0) return nullptr;
    lib.faces[key] = face;
    return face;
}

}  // namespace

PlatformFont* PlatformCreateFont(const char* face, int height, int weight, bool italic)
{
    FontLibrary& lib = Library();
    if (lib.failed || height == 0 || height > 2048 || height < -2048) return nullptr;
    const std::string family = face && *face ? ShiftJisToUtf8(face) : std::string(DefaultFace());
    std::string file;
    int index = 0;
    if (!MatchFace(family, file, index)) return nullptr;
    FT_Face ftFace = OpenFace(file, index);
    if (!ftFace || !FT_IS_SCALABLE(ftFace)) return nullptr;
    FT_Size size = nullptr;
    if (FT_New_Size(ftFace, &size) != 0) return nullptr;
    // FT_Set_Char_Size below changes the face's active size; without this it could rescale another
    // font that shares the face.
    FT_Activate_Size(size);
    const double unitsPerEm = ftFace->units_per_EM;
    double ascentUnits = ftFace->ascender, descentUnits = -ftFace->descender;
    // Version 0xFFFF is FreeType's mark for an absent OS/2 table; the face's own ascender and
    // descender then stay in use.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    if (ascentUnits + descentUnits <= 0) ascentUnits = unitsPerEm, descentUnits = 0;
    // A positive height is the cell height (ascent + descent); a negative one the em size.
    const double pixelsPerEm = height > 0 ? height * unitsPerEm / (ascentUnits + descentUnits) : -height;
    // At 72 dpi a point is one pixel, and sizes are in 1/64 units: 20 pixels become 1280.
    if (FT_Set_Char_Size(ftFace, 0, static_cast<FT_F26Dot6>(std::lround(pixelsPerEm * 64)), 72, 72) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    auto* font = new PlatformFont{};
    font->face = ftFace;
    font->size = size;
    font->bold = weight >= 600;
    font->italic = italic;
    const double scale = pixelsPerEm / unitsPerEm;
    font->metrics.ascent = static_cast<int>(std::lround(ascentUnits * scale));
    font->metrics.height = font->metrics.ascent + static_cast<int>(std::lround(descentUnits * scale));
    font->metrics.maxCharWidth = static_cast<int>(std::lround(ftFace->max_advance_width * scale)) + (font->bold ? 1 : 0);
    font->family = ftFace->family_name ? ftFace->family_name : "";
    return font;
}

void PlatformDeleteFont(PlatformFont* font)
{
    if (!font) return;
    FT_Done_Size(font->size);
    delete font;
}

bool PlatformGetTextMetrics(PlatformFont* font, PlatformFontMetrics& metrics)
{
    if (!font) return false;
    metrics = font->metrics;
    return true;
}

std::string PlatformFontFamily(PlatformFont* font)
{
    return font ? font->family : std::string();
}

namespace {

// A character the face has no glyph for (it draws as the empty box), named
// on the terminal once: a text the face cannot show, or a font file (the
// page's subset) that lacks one of the game's characters.
void ReportMissingGlyph(const PlatformFont* font, uint32_t codePoint)
{
    static std::set<std::pair<std::string, uint32_t>> reported;
    if (!reported.emplace(font->family, codePoint).second) return;
    std::fprintf(stderr, "font: no glyph for U+%04X in %s\n", static_cast<unsigned>(codePoint), font->family.c_str());
}

}  // namespace

bool PlatformGetGlyph(PlatformFont* font, uint32_t codePoint, GlyphFormat format, PlatformGlyph& glyph)
{
    glyph = PlatformGlyph{};
    if (!font) return false;
    FT_Activate_Size(font->size);
    FT_Face face = font->face;
    const bool mono = format == GlyphFormat::Mono;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Index 0 is the missing-glyph box, which is still drawn; control characters are left out of
    // the report.
    if (index == 0 && codePoint >= 0x20) ReportMissingGlyph(font, codePoint);
    // Embedded bitmaps are skipped because the slant below works on outlines only; both styles
    // must be applied before rendering.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (font->bold) FT_GlyphSlot_Embolden(slot);
    if (font->italic) FT_GlyphSlot_Oblique(slot);
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Rounds 26.6 fixed point to whole pixels: 680 (about 10.6 pixels) gives 712 >> 6 = 11.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.boxWidth = static_cast<int>(bitmap.width);
    glyph.boxHeight = static_cast<int>(bitmap.rows);
    glyph.originX = slot->bitmap_left;
    glyph.originY = slot->bitmap_top;
    // A space has no box but succeeds, so the caller still gets its advance.
    if (glyph.boxWidth == 0 || glyph.boxHeight == 0) {
        glyph.boxWidth = glyph.boxHeight = 0;
        return true;
    }
    // Rows are padded to 4 bytes: a width of 17 takes 4 bytes in Mono and 20 in Gray4.
    glyph.pitch = mono ? ((glyph.boxWidth + 31) / 32) * 4 : ((glyph.boxWidth + 3) / 4) * 4;
    glyph.bits.assign(static_cast<size_t>(glyph.pitch) * glyph.boxHeight, 0);
    for (int y = 0; y < glyph.boxHeight; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = &glyph.bits[static_cast<size_t>(y) * glyph.pitch];
        if (mono) {
            // Copies just the bytes that hold pixels, 3 for a width of 17; the padding stays zero
            // from assign.
            std::memcpy(out, row, static_cast<size_t>((glyph.boxWidth + 7) / 8));
        } else {
            // Maps coverage 0-255 to 0-16 with rounding: 128 gives (2048 + 127) / 255 = 8, and 255
            // gives 16.
            const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
            for (int x = 0; x < glyph.boxWidth; ++x) out[x] = static_cast<uint8_t>((row[x] * 16 + levels / 2) / levels);
        }
    }
    return true;
}
