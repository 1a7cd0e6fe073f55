// draw2d.cpp - 2D drawing of image handles through the vertex batch.
#include "engine/graphics/draw2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/engine_state.h"
#include "engine/core/screen.h"
#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"

namespace {

// Edges in screen pixels; right and bottom are exclusive, so 0 to 640 covers columns 0 to 639.
struct ClipRect {
    float left, top, right, bottom;
};

// Settings that last from one draw to the next. Setting them touches no blend state of the device;
// SetupDraw turns them into device states at the next draw.
struct DrawSettings {
    int blendMode;
    int blendParameter;
    uint32_t brightness;     // 0x00RRGGBB
    // Goes into each vertex as its z; SetupDraw turns the depth test off, so it does not decide
    // what covers what.
    float depth;
    bool clipOverride;       // DrawImageRect narrows the area it draws into
    ClipRect clip;
};

DrawSettings g_draw = {0, 0, 0xFFFFFF, 0.2f, false, {0, 0, 0, 0}};

// The open trace, or null. It is the caller's vector, so it must outlive the trace.
std::vector<DrawCall>* g_trace = nullptr;
bool g_traceHeld = false;

void Trace(DrawCall::Kind kind, Handle image, int x, int y, double scale)
{
    if (g_trace && !g_traceHeld) g_trace->push_back(DrawCall{kind, image, x, y, scale, {}});
}

// How a draw treats the picture's own alpha: ignored, used to discard texels, or used to blend.
enum class AlphaUse { None, Test, Blend };

// Packs the blend parameter as alpha above the brightness: mode 1 with parameter 128 at full
// brightness gives 0x80FFFFFF. Mode 0 has no use for the parameter and takes alpha 255.
void UpdateBatchColour()
{
    const uint32_t alpha = g_draw.blendMode != 0 ? static_cast<uint32_t>(g_draw.blendParameter) : 255u;
    SetBatchDiffuse((alpha << 24) | g_draw.brightness);
}

// The override wins over the draw area, which is how DrawImageRect narrows the clip without
// changing the draw area itself.
ClipRect CurrentClip()
{
    if (g_draw.clipOverride) return g_draw.clip;
    const DrawArea& a = GetDrawArea();
    return ClipRect{static_cast<float>(a.left), static_cast<float>(a.top), static_cast<float>(a.right), static_cast<float>(a.bottom)};
}

bool DrawingOff()
{
    if (g_draw.clipOverride) return g_draw.clip.left >= g_draw.clip.right || g_draw.clip.top >= g_draw.clip.bottom;
    return GetDrawArea().empty;
}

// Modes 0 and 8 leave a picture with only alpha-test data to the alpha test. The other modes
// choose Blend for it, and ApplyBlendStates then switches the test off.
AlphaUse DecideAlphaUse(const TextureSet& set, int transparent)
{
    if (!transparent || (!set.alphaChannel && !set.alphaTest)) return AlphaUse::None;
    if (g_draw.blendMode != 0 && g_draw.blendMode != 8) return AlphaUse::Blend;
    return set.alphaChannel ? AlphaUse::Blend : AlphaUse::Test;
}

void ApplyBlendStates(AlphaUse use)
{
    const int mode = g_draw.blendMode;
    if (use == AlphaUse::Test) {
        SetRenderStateCached(kRsAlphaFunc, kCmpGreater);
        // With the greater-than comparison alpha 16 is discarded and 17 is drawn.
        SetRenderStateCached(kRsAlphaRef, 16);
        SetRenderStateCached(kRsAlphaTestEnable, 1);
    } else {
        SetRenderStateCached(kRsAlphaTestEnable, 0);
    }
    // The defaults are the ordinary mix, source times alpha plus target times one minus alpha; the
    // cases change only what differs.
    uint32_t source = kBlendSrcAlpha, dest = kBlendInvSrcAlpha, op = kBlendOpAdd;
    bool blend = true, keepFactors = false;
    switch (mode) {
    case 1: case 10: break;
    // Adds the source, weighted by its alpha, to the target.
    case 2: case 5: dest = kBlendOne; break;
    case 3: case 12:
        dest = kBlendOne;
        // Reverse subtraction takes the weighted source away from the target.
        op = kBlendOpRevSubtract;   // the stand-in has blend operations
        break;
    // Target times source colour. Neither factor contains the source alpha, so the blend parameter
    // does not weigh the result.
    case 4: case 11: source = kBlendZero, dest = kBlendSrcColor; break;
    // Blending is on, but with whatever factors and operation the cache last received, so the
    // result depends on the draws before.
    case 7: keepFactors = true; break;
    // Source counts for nothing and the target for all, so the colours already there stay.
    case 8: source = kBlendZero, dest = kBlendOne; break;
    case 9: source = kBlendInvDestColor, dest = kBlendZero; break;
    default: blend = use == AlphaUse::Blend; break;   // 0, 6: only an image's own alpha blends
    }
    SetRenderStateCached(kRsAlphaBlendEnable, blend ? 1 : 0);
    if (mode == 11) SetRenderStateCached(kRsTextureFactor, 0xFFFFFFFFu);
    // With blending off the factors have no effect, so they are left alone; the next blending draw
    // sets its own, except in mode 7.
    if (blend && !keepFactors) {
        SetRenderStateCached(kRsSrcBlend, source);
        SetRenderStateCached(kRsDestBlend, dest);
        SetRenderStateCached(kRsBlendOp, op);
    }
}

// Chooses what the texture stage passes on to the alpha test and the blending. It must get the
// same use as ApplyBlendStates, or the blend would weigh by an alpha the stage did not prepare.
void ApplyStagePreset(AlphaUse use)
{
    SetTextureStageStateCached(kTssTexCoordIndex, 0);
    if (use == AlphaUse::None) {
        // The picture's alpha is ignored, yet the blend parameter in the vertex colour still
        // counts, so an opaque picture can be faded.
        SetTextureStageStateCached(kTssAlphaOp, kTopSelectArg2);
        SetTextureStageStateCached(kTssAlphaArg2, kTaDiffuse);
    } else if (g_draw.blendMode == 0) {
        SetTextureStageStateCached(kTssAlphaOp, kTopSelectArg1);
        SetTextureStageStateCached(kTssAlphaArg1, kTaTexture);
    } else {
        // Both alphas count: texel alpha 128 with parameter 128 gives about 64.
        SetTextureStageStateCached(kTssAlphaOp, kTopModulate);
        SetTextureStageStateCached(kTssAlphaArg1, kTaTexture);
        SetTextureStageStateCached(kTssAlphaArg2, kTaDiffuse);
    }
    // At full brightness multiplying would change nothing, so the texture colour is taken
    // directly.
    if (g_draw.brightness == 0xFFFFFF) {
        SetTextureStageStateCached(kTssColorOp, kTopSelectArg1);
        SetTextureStageStateCached(kTssColorArg1, kTaTexture);
    } else {
        SetTextureStageStateCached(kTssColorOp, kTopModulate);
        SetTextureStageStateCached(kTssColorArg1, kTaTexture);
        SetTextureStageStateCached(kTssColorArg2, kTaDiffuse);
    }
}

// Every state a 2D image draw needs, through the cache.
bool SetupDraw(const TextureSet& set, int transparent)
{
    // Without a device nothing can be queued; the draw functions turn this into -1.
    if (!Graphics().device) return false;
    BeginSceneIfNeeded();
    SetLightingCached(0);
    const AlphaUse use = DecideAlphaUse(set, transparent);
    ApplyBlendStates(use);
    ApplyStagePreset(use);
    SetShadingCached(1);   // flat
    SetSpecularCached(0);
    SetCullingCached(0);   // mirrored images wind the other way
    SetFilterModeCached(0);   // point: the screen's pixels as the pictures have them
    SetMaxAnisotropyCached(1);
    SetDepthTestCached(0);    // 2D drawing is over everything drawn before it
    SetDepthWriteCached(0);
    SetFogCached(0, 0, 0, 0, 0, 0);
    // The vertices take their colour from the batch, so it is set again here, whatever was last
    // put there.
    UpdateBatchColour();
    return true;
}

// One corner of a quad: a position and its texture coordinate.
struct Corner {
    float x, y, u, v;
};

// Queues the two triangles of a quad: top-left, top-right, bottom-left, then
// bottom-right, bottom-left, top-right.
void QueueQuad(const Corner& tl, const Corner& tr, const Corner& bl, const Corner& br)
{
    // Null means no room was given; the quad is then dropped, and the draw functions still report
    // success.
    auto* v = static_cast<BatchVertex1*>(QueueBatchVertices(1, kPtTriangleList, 6));
    if (!v) return;
    // Colour travels in the vertices, so it must be current before the quad is queued: SetupDraw
    // comes first.
    const uint32_t colour = BatchDiffuse();
    const Corner order[6] = {tl, tr, bl, br, bl, tr};
    for (int i = 0; i < 6; ++i) v[i] = BatchVertex1{order[i].x, order[i].y, g_draw.depth, 1.0f, colour, order[i].u, order[i].v};
}

// A screen rectangle (before the half-pixel shift) with its texture
// coordinates, cut to the clip rectangle; the texture coordinates follow the
// cut so that the picture stays where it is.
void QueueClippedRect(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1, const ClipRect& clip,
                      bool clipIt)
{
    if (clipIt) {
        // Texture distance per screen pixel. For a span from 90 to 110 with u 0 to 1 and a clip
        // ending at 100, du is 0.05 and u1 becomes 1 - 10 * 0.05 = 0.5. A mirrored piece has a
        // negative du and works the same way.
        const float du = (u1 - u0) / (right - left), dv = (v1 - v0) / (bottom - top);
        // A piece wholly outside has both edges clamped to the same clip edge and becomes a quad
        // without area. std::clamp needs the clip's left not above its right, and its top not
        // above its bottom.
        const float l = std::clamp(left, clip.left, clip.right), r = std::clamp(right, clip.left, clip.right);
        const float t = std::clamp(top, clip.top, clip.bottom), b = std::clamp(bottom, clip.top, clip.bottom);
        u0 += (l - left) * du, u1 += (r - right) * du;
        v0 += (t - top) * dv, v1 += (b - bottom) * dv;
        left = l, right = r, top = t, bottom = b;
    }
    // Direct3D 9 puts pixel centres at whole coordinates, so the half pixel places the edges
    // between pixels: 0 to 10 becomes -0.5 to 9.5 and fills pixels 0 to 9, one texel each when
    // unscaled.
    QueueQuad(Corner{left - 0.5f, top - 0.5f, u0, v0}, Corner{right - 0.5f, top - 0.5f, u1, v0},
              Corner{left - 0.5f, bottom - 0.5f, u0, v1}, Corner{right - 0.5f, bottom - 0.5f, u1, v1});
}

// The common start of the image draws: null, which they return as -1, when the engine is not
// initialized or the handle has no picture. The handle is checked before the hold, so a bad one
// fails at once.
ImageRecord* Prepare(Handle image)
{
    if (!IsEngineInitialized()) return nullptr;
    ImageRecord* r = GetImageRecord(image);
    if (!r || !r->textureSet) return nullptr;
    HoldWhileInactive();
    return r;
}

// Draws the whole image with its top-left at (x, y) scaled to (width, height),
// mirrored left to right when asked, clipped to the draw area.
int QueueImage(ImageRecord& r, float x, float y, float width, float height, int transparent, bool mirror)
{
    const ClipRect clip = CurrentClip();
    // A picture wholly outside the clip is a success with nothing to do, found before any device
    // state is touched.
    if (x >= clip.right || y >= clip.bottom || x + width <= clip.left || y + height <= clip.top) return 0;
    // When the whole picture fits, its pieces skip the clipping arithmetic and keep their exact
    // texture coordinates.
    const bool inside = x >= clip.left && y >= clip.top && x + width <= clip.right && y + height <= clip.bottom;
    if (!SetupDraw(*r.textureSet, transparent)) return -1;
    // Piece positions are in picture pixels; these factors bring them to the drawn size.
    const float sx = width / r.width, sy = height / r.height;
    for (int i = 0; i < r.drawCount; ++i) {
        const PieceDrawInfo& d = r.draws[i];
        SetTextureCached(d.piece->texture);
        float left = x + d.left * sx, right = x + d.right * sx;
        float u0 = d.u0, u1 = d.u1;
        if (mirror) {
            // Mirroring must swap the pieces' places as well as their texture coordinates: in a
            // picture 100 wide, the piece from 64 to 100 lands at 0 to 36.
            left = x + (r.width - d.right) * sx, right = x + (r.width - d.left) * sx;
            std::swap(u0, u1);
        }
        QueueClippedRect(left, y + d.top * sy, right, y + d.bottom * sy, u0, d.v0, u1, d.v1, clip, !inside);
    }
    return 0;
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

}  // namespace

// Components are masked, not clamped, so 256 becomes 0 and -1 becomes 255. Red 255, green 128,
// blue 0 gives 0xFC00 at 16 bits and 0xFFFF8000 otherwise.
ColorValue MakeColor(int red, int green, int blue)
{
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    const uint32_t r = static_cast<uint32_t>(red & 0xFF), g = static_cast<uint32_t>(green & 0xFF), b = static_cast<uint32_t>(blue & 0xFF);
    if (bits == 16) return ((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3);   // R5G6B5
    return (b) + (g << 8) + (r << 16) + 0xFF000000u;                        // X8R8G8B8 with its spare byte
}

// Reads the value by the present screen depth, so it must have been made at the same depth.
void SplitColor(ColorValue value, int& red, int& green, int& blue)
{
    int width, height, bits, refresh;
    GetScreenSettings(width, height, bits, refresh);
    if (bits == 16) {
        // Scales 5 and 6 bits back to the full range, so 31 returns as 255. Lost bits do not come
        // back: green 128 is stored as 32 and returns as 32 * 255 / 63 = 129.
        red = static_cast<int>(((value & 0xF800) >> 11) * 255 / 31);
        green = static_cast<int>(((value & 0x7E0) >> 5) * 255 / 63);
        blue = static_cast<int>((value & 0x1F) * 255 / 31);
        return;
    }
    red = static_cast<int>((value >> 16) & 0xFF);
    green = static_cast<int>((value >> 8) & 0xFF);
    blue = static_cast<int>(value & 0xFF);
}

int SetBlendMode(int mode, int parameter)
{
    if (IsEngineInitialized()) HoldWhileInactive();
    // Clamped before the comparison, so asking for 300 when 255 is in force counts as no change.
    parameter = std::clamp(parameter, 0, 255);
    if (mode == g_draw.blendMode && parameter == g_draw.blendParameter) return 0;
    g_draw.blendMode = mode;
    g_draw.blendParameter = parameter;
    UpdateBatchColour();
    return 0;
}

void GetBlendMode(int& mode, int& parameter)
{
    mode = g_draw.blendMode;
    parameter = g_draw.blendParameter;
}

int SetDrawBrightness(int red, int green, int blue)
{
    const uint32_t r = static_cast<uint32_t>(std::clamp(red, 0, 255)), g = static_cast<uint32_t>(std::clamp(green, 0, 255));
    const uint32_t b = static_cast<uint32_t>(std::clamp(blue, 0, 255));
    g_draw.brightness = (r << 16) | (g << 8) | b;
    UpdateBatchColour();
    return 0;
}

void GetDrawBrightness(int& red, int& green, int& blue)
{
    red = static_cast<int>(g_draw.brightness >> 16);
    green = static_cast<int>((g_draw.brightness >> 8) & 0xFF);
    blue = static_cast<int>(g_draw.brightness & 0xFF);
}

// Puts back the values g_draw starts with, the clip override included; the two lists must stay the
// same.
void ResetDrawSettings()
{
    g_draw = DrawSettings{0, 0, 0xFFFFFF, 0.2f, false, {0, 0, 0, 0}};
    UpdateBatchColour();
}

// Null closes the trace. A hold left from an earlier trace is lifted, so a new one records from
// its first call.
void SetDrawCallTrace(std::vector<DrawCall>* trace)
{
    g_trace = trace;
    g_traceHeld = false;
}

// Says true during a hold as well; the hold only stops the recording.
bool IsDrawCallTraceOpen()
{
    return g_trace != nullptr;
}

void TraceDrawCall(DrawCall call)
{
    if (g_trace && !g_traceHeld) g_trace->push_back(std::move(call));
}

// While held, calls are drawn but not recorded. The hold does not nest: one call with false ends
// it.
void HoldDrawCallTrace(bool held)
{
    g_traceHeld = held;
}

int DrawImage(int x, int y, Handle image, int transparent)
{
    ImageRecord* r = Prepare(image);
    if (!r) return -1;
    if (DrawingOff()) return 0;
    // Recorded before the clip test in QueueImage, so a picture outside the draw area still
    // appears in the trace.
    Trace(DrawCall::kImage, image, x, y, 1);
    return QueueImage(*r, static_cast<float>(x), static_cast<float>(y), static_cast<float>(r->width),
                      static_cast<float>(r->height), transparent, false);
}

int DrawImageRect(int x, int y, int sourceX, int sourceY, int width, int height, Handle image, int transparent, int turn)
{
    ImageRecord* r = Prepare(image);
    if (!r) return -1;
    if (DrawingOff()) return 0;
    Trace(DrawCall::kImageRect, image, x, y, 1);
    const ClipRect saved = CurrentClip();
    const bool savedOverride = g_draw.clipOverride;
    // The part is cut out by clipping: the whole picture is placed so that the wanted part falls
    // on (x, y), and only that window is let through.
    ClipRect narrowed{std::max(saved.left, static_cast<float>(x)), std::max(saved.top, static_cast<float>(y)),
                      std::min(saved.right, static_cast<float>(x + width)), std::min(saved.bottom, static_cast<float>(y + height))};
    int result = 0;
    if (narrowed.left < narrowed.right && narrowed.top < narrowed.bottom) {
        g_draw.clipOverride = true;
        g_draw.clip = narrowed;
        // With x 100, sourceX 32 and width 16 the picture starts at 68, which puts column 32 at
        // 100. Turned, with a picture 64 wide, it starts at 84, and columns 47 down to 32 fill 100
        // to 115.
        const float left = static_cast<float>(turn ? x + sourceX + width - r->width : x - sourceX);
        result = QueueImage(*r, left, static_cast<float>(y - sourceY), static_cast<float>(r->width), static_cast<float>(r->height),
                            transparent, turn != 0);
    }
    // Restored after a failed draw too, or later draws would stay confined to this rectangle.
    g_draw.clipOverride = savedOverride;
    g_draw.clip = saved;
    return result;
}

int DrawImageRotated(int x, int y, double scale, double angle, Handle image, int transparent, int turn)
{
    ImageRecord* r = Prepare(image);
    // Scale 0 is refused as an error, unlike an empty draw area, which counts as success.
    if (!r || scale == 0) return -1;
    if (DrawingOff()) return 0;
    Trace(DrawCall::kImageRotated, image, x, y, scale);
    if (!SetupDraw(*r->textureSet, transparent)) return -1;
    const int w = r->width, h = r->height;
    // Pixel-exact placement: the centre (x, y) is a pixel centre.
    double cx = x, cy = y, halfW = w * 0.5, halfH = h * 0.5;
    // Unscaled, an odd size needs no shift: width 3 at x 10 spans 8.5 to 11.5, pixels 9 to 11.
    // Width 4 would span 8 to 12, so the centre moves to 9.5 and it spans 7.5 to 11.5.
    if (scale != 1) {
        cx -= 0.5, cy -= 0.5;
    } else if (w % 2 == 0 && h % 2 == 0) {
        cx -= 0.5, cy -= 0.5;
    } else if (w % 2 == 0) {
        cx -= 0.5;   // the even side's edges on pixel boundaries, its size kept
    } else if (h % 2 == 0) {
        cy -= 0.5;
    }
    const double c = std::cos(angle), s = std::sin(angle);
    bool snap = false;
    // Only odd sizes can need the correction below: a quarter turn swaps the sides, so shifts
    // chosen for the unturned width and height may suit the wrong axis.
    if (angle != 0 && (w % 2 || h % 2)) {
        constexpr double kFour = 0.0698132;
        // 0.0698132 is 4 degrees in radians and 6.3529985 a full turn plus 4 degrees. Angles near
        // a quarter turn snap, and so do those beyond one turn either way.
        snap = angle < -kFour || angle > 6.3529985;
        for (const double quarter : {0.0, std::numbers::pi / 2, std::numbers::pi, 3 * std::numbers::pi / 2, 2 * std::numbers::pi}) snap = snap || Near(angle, quarter, kFour);
    }
    for (int i = 0; i < r->drawCount; ++i) {
        const PieceDrawInfo& d = r->draws[i];
        SetTextureCached(d.piece->texture);
        const double px[4] = {d.left, d.right, d.left, d.right}, py[4] = {d.top, d.top, d.bottom, d.bottom};
        const float us[4] = {d.u0, d.u1, d.u0, d.u1}, vs[4] = {d.v0, d.v0, d.v1, d.v1};
        Corner corners[4];
        bool xOnInteger = false, yOnInteger = false;
        for (int k = 0; k < 4; ++k) {
            // The corner relative to the picture's centre, so that the turn and the scale both
            // work around (cx, cy).
            double rx = px[k] / w * 2 * halfW - halfW, ry = py[k] / h * 2 * halfH - halfH;
            // Mirrors the position and keeps the texture coordinate, which is why culling has to
            // be off.
            if (turn) rx = -rx;
            const double X = cx + (rx * c - ry * s) * scale, Y = cy + (rx * s + ry * c) * scale;
            corners[k] = Corner{static_cast<float>(X), static_cast<float>(Y), us[k], vs[k]};
            xOnInteger = xOnInteger || Near(X, std::round(X), 0.0001);
            yOnInteger = yOnInteger || Near(Y, std::round(Y), 0.0001);
        }
        if (snap) {
            for (Corner& k : corners) {
                // A 4 by 3 picture at (10, 10) turned a quarter has x edges at 8 and 11 and y
                // edges at 8 and 12, all on pixel centres; the half pixel moves them between
                // pixels.
                if (xOnInteger) k.x -= 0.5f;
                if (yOnInteger) k.y -= 0.5f;
            }
        }
        QueueQuad(corners[0], corners[1], corners[2], corners[3]);
    }
    return 0;
}

int DrawImageQuad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, Handle image, int transparent)
{
    ImageRecord* r = Prepare(image);
    if (!r) return -1;
    if (DrawingOff()) return 0;
    Trace(DrawCall::kImageQuad, image, x1, y1, 1);
    // The corners run clockwise from the top-left. A plain rectangle goes through QueueImage,
    // which clips it, and corners given right to left mirror it.
    if (x1 == x4 && x2 == x3 && y1 == y2 && y3 == y4 && y3 >= y1) {   // an axis-parallel rectangle: stretched
        return QueueImage(*r, static_cast<float>(std::min(x1, x3)), static_cast<float>(y1), static_cast<float>(std::abs(x3 - x1)),
                          static_cast<float>(y3 - y1), transparent, x3 < x1);
    }
    if (!SetupDraw(*r->textureSet, transparent)) return -1;
    const double W = r->width, H = r->height;
    // Walks down the left and right edges by fy, then across between them by fx. Picture point (0,
    // H) lands on (x4, y4), and pieces that share an edge get the same points there, so they meet.
    auto place = [&](double px, double py, float u, float v) {
        const double fy = py / H, fx = px / W;
        const double lx = x1 + (x4 - x1) * fy, ly = y1 + (y4 - y1) * fy;
        const double rx = x2 + (x3 - x2) * fy, ry = y2 + (y3 - y2) * fy;
        return Corner{static_cast<float>(lx + (rx - lx) * fx - 0.5), static_cast<float>(ly + (ry - ly) * fx - 0.5), u, v};
    };
    for (int i = 0; i < r->drawCount; ++i) {
        const PieceDrawInfo& d = r->draws[i];
        SetTextureCached(d.piece->texture);
        QueueQuad(place(d.left, d.top, d.u0, d.v0), place(d.right, d.top, d.u1, d.v0), place(d.left, d.bottom, d.u0, d.v1),
                  place(d.right, d.bottom, d.u1, d.v1));
    }
    return 0;
}
