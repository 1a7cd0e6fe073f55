// string.h - drawing Shift_JIS text with a font's glyph cache.
//
// Each character is one textured rectangle cut from the cache (two for edged
// fonts: the edge first, in the edge colour), coloured by the text colour
// times the draw brightness, placed at the pen and advanced by the glyph's
// own advance plus the font's character spacing. Everything lies on one line.
#pragma once

#include "engine/core/handle.h"
#include "engine/graphics/draw2d.h"

int DrawTextAt(int x, int y, const char* text, ColorValue colour, ColorValue edgeColour);   // 0 or -1
int DrawTextFormat(int x, int y, ColorValue colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
int DrawStringWithFont(int x, int y, const char* text, ColorValue colour, Handle font, ColorValue edgeColour, int vertical);
// The width in pixels that DrawStringWithFont would advance the pen.
int GetStringWidthWithFont(const char* text, Handle font);
