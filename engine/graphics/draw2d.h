// draw2d.h - colours, the blend mode and draw brightness, and drawing image
// handles: at a position, centred with scale and angle, onto four corners,
// and a part of an image (text uses it for glyph cells).
//
// Every image is queued as textured pre-transformed triangles in the vertex
// batch, two triangles per texture piece; blend, alpha-test and texture-stage
// states go through the render-state cache, so an unchanged state costs
// nothing.
#pragma once

#include <cstdint>

#include "engine/core/handle.h"

using ColorValue = uint32_t;

ColorValue MakeColor(int red, int green, int blue);
// The reverse of MakeColor: 0-255 components of a colour value.
void SplitColor(ColorValue value, int& red, int& green, int& blue);

int SetBlendMode(int mode, int parameter);        // 0
void GetBlendMode(int& mode, int& parameter);
int SetDrawBrightness(int red, int green, int blue);   // 0
void GetDrawBrightness(int& red, int& green, int& blue);
int SetDrawSuppressed(int suppressed);            // 0; drawing returns 0 at once while set
int SetDraw2DDepth(int test, int write);          // 0; the depth states of 2D drawing (off at start)
int SetDrawFilterMode(int mode);                  // 0 point, 1 linear, 2 anisotropic

int DrawImage(int x, int y, Handle image, int transparent);
int DrawImageRotated(int x, int y, double scale, double angle, Handle image, int transparent, int turn);
int DrawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Handle image, int transparent);
int DrawImageRect(int x, int y, int sourceX, int sourceY, int width, int height, Handle image, int transparent, int turn);

// Graphics start: the draw settings back to their start values.
void ResetDrawSettings();
