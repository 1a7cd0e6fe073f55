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
#include <string>
#include <vector>

#include "engine/core/handle.h"

using ColorValue = uint32_t;

ColorValue MakeColor(int red, int green, int blue);
// The reverse of MakeColor: 0-255 components of a colour value.
void SplitColor(ColorValue value, int& red, int& green, int& blue);

int SetBlendMode(int mode, int parameter);        // 0
void GetBlendMode(int& mode, int& parameter);
int SetDrawBrightness(int red, int green, int blue);   // 0
void GetDrawBrightness(int& red, int& green, int& blue);

int DrawImage(int x, int y, Handle image, int transparent);
int DrawImageRotated(int x, int y, double scale, double angle, Handle image, int transparent, int turn);
int DrawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Handle image, int transparent);
int DrawImageRect(int x, int y, int sourceX, int sourceY, int width, int height, Handle image, int transparent, int turn);

// The draw-call trace: while one is set, every image draw that reaches the
// batch and every text draw is appended to it (a text's glyphs are not), so a
// tool or a test can tell what a frame shows without reading pixels.
// Models drawn (whole, or one frame) are traced too, at no position.
struct DrawCall {
    enum Kind : uint8_t { kImage, kImageRotated, kImageQuad, kImageRect, kText, kModel } kind;
    Handle image;        // the image, the font of a text, or the model
    int x, y;            // the position given (a quad's first corner); a model's: 0, 0
    double scale;        // DrawImageRotated's scale, else 1
    std::string text;    // a text's characters, as drawn
    int frame = -1;      // a model's frame drawn alone; -1 for the whole model
};
void SetDrawCallTrace(std::vector<DrawCall>* trace);   // nullptr ends it
bool IsDrawCallTraceOpen();
void TraceDrawCall(DrawCall call);
// Draws that are parts of a traced call (a text's glyphs) stay out of it while held.
void HoldDrawCallTrace(bool held);

// Graphics start: the draw settings back to their start values.
void ResetDrawSettings();
