// string.cpp - text drawing through the glyph cache.
#include "engine/text/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/graphics/draw2d.h"
#include "engine/graphics/frame.h"
#include "engine/text/font.h"

namespace {

// The colour times the draw brightness, as 0-255 components.
void Tinted(ColorValue colour, int brightness[3], int out[3])
{
    SplitColor(colour, out[0], out[1], out[2]);
    // Multiplying before the integer division keeps the precision: 200 at brightness 128 gives
    // 25600 / 255 = 100, and brightness 255 leaves the component unchanged.
    for (int c = 0; c < 3; ++c) out[c] = out[c] * brightness[c] / 255;
}

}  // namespace

int DrawStringWithFont(int x, int y, const char* text, ColorValue colour, Handle font, ColorValue edgeColour, int)
{
    // This test comes before the font lookup, so a bad handle yields -1 only when there is text to
    // draw and an area to draw it in.
    if (!text || !*text || GetDrawArea().empty) return 0;
    FontView view;
    if (!GetFontView(font, view)) {
        WriteLog("フォントハンドル値が異常です\n");
        return -1;
    }
    HoldWhileInactive();
    int brightness[3];
    // The caller's brightness is kept because the loop below uses the draw brightness to carry the
    // text and edge colours.
    GetDrawBrightness(brightness[0], brightness[1], brightness[2]);
    int textColour[3], edge[3];
    Tinted(colour, brightness, textColour);
    Tinted(edgeColour, brightness, edge);
    const int length = static_cast<int>(std::strlen(text));
    TraceDrawCall(DrawCall{DrawCall::kText, font, x, y, 1, text});
    // The string has just been traced as one text call; the hold spans the glyph loop and must be
    // released after it.
    HoldDrawCallTrace(true);
    AddGlyphsToCache(font, text, length);
    int pen = x;
    // CharacterAt sets the step in bytes, so a two-byte character moves `at` by 2, also when the
    // glyph is skipped.
    for (int at = 0, bytes = 1; at < length; at += bytes) {
        const uint16_t c = CharacterAt(text, length, at, view.charSetIndex, bytes);
        const GlyphSlot* glyph = FindGlyph(font, c);
        if (!glyph) {   // more characters than the cache holds: the rest are rendered in turn
            AddGlyphsToCache(font, text + at, length - at);
            glyph = FindGlyph(font, c);
            if (!glyph) continue;
        }
        if (!IsBlankCharacter(c) && glyph->boxWidth > 0) {
            int cellX, cellY;
            GlyphCellPosition(view, glyph->index, cellX, cellY);
            // With the pen at 100 and originX 2 the rectangle starts at 102; the pen itself moves
            // only by the advance.
            const int left = pen + glyph->originX, top = y + glyph->ascentOffset;
            if (view.edged) {
                // The edge goes first so that the glyph lands on top of it; one cell position
                // serves both images.
                SetDrawBrightness(edge[0], edge[1], edge[2]);
                DrawImageRect(left, top, cellX, cellY, glyph->boxWidth, glyph->boxHeight, view.edgeImage, 1, 0);
            }
            SetDrawBrightness(textColour[0], textColour[1], textColour[2]);
            DrawImageRect(left, top, cellX, cellY, glyph->boxWidth, glyph->boxHeight, view.glyphImage, 1, 0);
        }
        // Blanks reach this line too, which is how a space takes up room without a rectangle.
        pen += glyph->advance + view.charSpacing;
    }
    HoldDrawCallTrace(false);
    SetDrawBrightness(brightness[0], brightness[1], brightness[2]);
    return 0;
}

int GetStringWidthWithFont(const char* text, Handle font)
{
    FontView view;
    // Null text is an error here, while drawing it returns 0; empty text measures 0.
    if (!text || !GetFontView(font, view)) return -1;
    const int length = static_cast<int>(std::strlen(text));
    AddGlyphsToCache(font, text, length);
    int width = 0;
    for (int at = 0, bytes = 1; at < length; at += bytes) {
        const uint16_t c = CharacterAt(text, length, at, view.charSetIndex, bytes);
        const GlyphSlot* glyph = FindGlyph(font, c);
        if (!glyph) {
            AddGlyphsToCache(font, text + at, length - at);
            glyph = FindGlyph(font, c);
        }
        // The spacing after the last character counts too: advances 10 and 12 with spacing 2 give
        // 24.
        if (glyph) width += glyph->advance + view.charSpacing;
    }
    return width;
}

int DrawTextAt(int x, int y, const char* text, ColorValue colour, ColorValue edgeColour)
{
    // The default font may have to be made first, so its handle is fetched only after this
    // succeeds.
    if (EnsureDefaultFont() != 0) return -1;
    return DrawStringWithFont(x, y, text, colour, GetDefaultFont(), edgeColour, 0);
}

int DrawTextFormat(int x, int y, ColorValue colour, const char* format, ...)
{
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);   // longer text is cut
    va_end(arguments);
    if (EnsureDefaultFont() != 0) return -1;
    // There is no edge colour parameter here, so an edged default font gets edge colour 0.
    return DrawStringWithFont(x, y, buffer, colour, GetDefaultFont(), 0, 0);
}
