// overlay.h - the drawing the player's aids share: boxes, centred and
// wrapped text over the 1024 x 768 screen (Shift_JIS text, the default font).
#pragma once

#include <string>
#include <vector>

#include "engine/graphics/draw2d.h"

// A box of one colour at `alpha` (0..255), made from the plain picture.
void DrawBox(int x, int y, int width, int height, int red, int green, int blue, int alpha);
int TextWidth(const char* text);   // at the default font's size now
// Text centred on x; returns its width.
int DrawCentredText(int centreX, int y, const char* text, ColorValue colour, ColorValue edge);
// `text` broken into lines no wider than `width` at the default font's size,
// between characters (a Shift_JIS lead byte stays with its trail byte) and
// preferably at a space.
std::vector<std::string> WrapText(const std::string& text, int width);
