// canvas.cpp - painting the pictures, and their PNG and JPEG files.
#include "tools/assets/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>

#include "game/show/catalogue.h"

namespace {

// Finds and opens the font on the first call and hands out the same face ever after. The face
// carries its pixel size as shared state, so whoever uses it sets the size first.
FT_Face Face()
{
    static FT_Library library = nullptr;
    static FT_Face face = nullptr;
    static bool tried = false;
    // A failed search is remembered too: later calls return null at once instead of searching
    // again.
    if (tried) return face;
    tried = true;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // Fontconfig answers with the closest font it has, so where IPAGothic is not installed this
    // can be another one.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    // The file name belongs to the match pattern, so the face is opened before the pattern is
    // destroyed below.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face) != 0) face = nullptr;
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return face;
}

// Decodes UTF-8 without checking it: a stray continuation byte comes out as its own value, and a
// sequence cut off by the end of the string yields the bits read so far. For example E5 87 BA
// gives 5, then 0x147, then 0x51FA.
std::vector<uint32_t> CodePoints(const std::string& utf8)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = c;
        int extra = 0;
        // Tested from the longest lead byte down, since a four-byte lead would also pass the tests
        // for three and two.
        if (c >= 0xF0) cp = c & 0x07, extra = 3;
        else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
        else if (c >= 0xC0) cp = c & 0x1F, extra = 1;
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        out.push_back(cp);
    }
    return out;
}

// Clamps t, so callers may pass positions outside 0 to 1, as Text does for its padding rows.
// Halfway from 0 to 255 is 127.5, which rounds to 128.
uint8_t Mix(uint8_t a, uint8_t b, double t)
{
    return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

Rgba MixColour(Rgba a, Rgba b, double t)
{
    return Rgba{Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

}  // namespace

// The first call does the font search. While this is false TextWidth answers 0 and the text calls
// draw nothing, so ask before painting pictures with words.
bool CanvasFontReady()
{
    return Face() != nullptr;
}

namespace {
// Borrowed, not owned; null means the words stay Japanese.
const std::string* g_catalogue = nullptr;
}

// Keeps the pointer, not a copy: the string must outlive every later T and Fit, or be replaced by
// another call first. Null goes back to Japanese.
void DrawWordsFrom(const std::string* catalogue)
{
    g_catalogue = catalogue;
}

// The Japanese text is itself the key of the lookup. An entry that leaves the translation empty
// falls back to the Japanese, so a gap in the catalogue still shows words.
std::string T(const char8_t* japanese)
{
    const std::string id = reinterpret_cast<const char*>(japanese);
    std::string translation;
    if (g_catalogue) {
        LookUpCatalogue(reinterpret_cast<const unsigned char*>(g_catalogue->data()), g_catalogue->size(), id, translation);
    }
    return translation.empty() ? id : translation;
}

// Shrinks a translation a pixel at a time until it fits the width, but not below 8, where it may
// still be too wide. Without a catalogue the size stays as given, however wide the text is.
int Fit(Canvas& c, const std::string& text, int size, int width)
{
    if (!g_catalogue) return size;
    while (size > 8 && c.TextWidth(text, size) > width) --size;
    return size;
}

// The fill is stored as it is, alpha included, with no blending; this is how a canvas starts
// transparent.
Canvas::Canvas(int width, int height, Rgba fill) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

// Lays one colour over a pixel ("source over", with colours not premultiplied by alpha). The
// drawing methods all go through here, so shapes may hang over the border of the canvas: pixels
// outside are dropped.
void Canvas::Blend(int x, int y, Rgba c, double coverage)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const double a = c.a / 255.0 * std::clamp(coverage, 0.0, 1.0);
    if (a <= 0) return;
    Rgba& d = At(x, y);
    const double da = d.a / 255.0;
    const double outA = a + da * (1 - a);
    auto channel = [&](uint8_t s, uint8_t t) {
        // Dividing by the resulting alpha takes the weighting out again. On a fully transparent
        // pixel da is 0, so the source colour arrives unchanged and the hidden old colour does not
        // bleed in.
        return static_cast<uint8_t>(std::lround((s * a + t * da * (1 - a)) / std::max(outA, 1e-9)));
    };
    d = Rgba{channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), static_cast<uint8_t>(std::lround(outA * 255))};
}

// Blends rather than overwrites: a translucent colour tints what is there, and one with alpha 0
// changes nothing, so this cannot erase.
void Canvas::Fill(int x, int y, int w, int h, Rgba colour)
{
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) Blend(i, j, colour);
    }
}

void Canvas::VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom)
{
    for (int j = 0; j < h; ++j) {
        // Dividing by h - 1 makes the last row exactly the bottom colour: with h = 5 the rows are
        // at 0, 0.25, 0.5, 0.75 and 1. A single row takes the top colour and avoids 0/0.
        const Rgba c = MixColour(top, bottom, h > 1 ? static_cast<double>(j) / (h - 1) : 0);
        for (int i = 0; i < w; ++i) Blend(x + i, y + j, c);
    }
}

// Needs 2 * radius to be no more than w or h, since the clamps below must not have their limits
// crossed.
void Canvas::Panel(int x, int y, int w, int h, int radius, Rgba top, Rgba bottom, Rgba border, int borderWidth)
{
    for (int j = 0; j < h; ++j) {
        const Rgba fill = MixColour(top, bottom, h > 1 ? static_cast<double>(j) / (h - 1) : 0);
        for (int i = 0; i < w; ++i) {
            // Distance outside the rounded rectangle (negative inside), anti-aliased.
            const double cx = std::clamp(i + 0.5, static_cast<double>(radius), static_cast<double>(w - radius));
            const double cy = std::clamp(j + 0.5, static_cast<double>(radius), static_cast<double>(h - radius));
            // The distance is taken from the nearest point of the inner rectangle that holds the
            // corner centres, so one formula serves corners and straight sides. It never goes
            // below -radius, so the fill shows only if borderWidth is at most radius.
            const double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy) - radius;
            const double inside = std::clamp(0.5 - d, 0.0, 1.0);
            if (inside <= 0) continue;
            // With radius 10 and borderWidth 2, the pixels in from a straight side have d = -0.5,
            // -1.5 and -2.5: two of border, then fill.
            const bool edge = d > -borderWidth;
            Blend(x + i, y + j, edge ? border : fill, inside);
        }
    }
}

// Coverage falls from 1 to 0 over one pixel across the rim: with radius 10 it is 1 at distance
// 9.5, 0.5 at 10 and 0 at 10.5. The loops reach a pixel further out to take that in.
void Canvas::Disc(double cx, double cy, double radius, Rgba colour)
{
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y) {
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            Blend(x, y, colour, std::clamp(radius - d + 0.5, 0.0, 1.0));
        }
    }
}

void Canvas::Ball(double cx, double cy, double radius, Rgba colour, Rgba highlight)
{
    for (int y = static_cast<int>(cy - radius - 1); y <= static_cast<int>(cy + radius + 1); ++y) {
        for (int x = static_cast<int>(cx - radius - 1); x <= static_cast<int>(cx + radius + 1); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
            if (cover <= 0) continue;
            // Brightness follows the height of a sphere, from 1 in the middle to 0.55 at the rim;
            // at 0.6 of the radius it is 0.55 + 0.45 * 0.8 = 0.91. The max keeps the root real for
            // rim pixels whose centre lies just outside.
            const double shade = 0.55 + 0.45 * std::sqrt(std::max(0.0, 1 - (d / radius) * (d / radius)));
            Rgba c{static_cast<uint8_t>(colour.r * shade), static_cast<uint8_t>(colour.g * shade), static_cast<uint8_t>(colour.b * shade), colour.a};
            // The highlight sits up and to the left; squaring its falloff below gives it a small
            // bright core and a soft edge.
            const double hx = cx - radius * 0.35, hy = cy - radius * 0.4;
            const double h = std::clamp(1 - std::hypot(x + 0.5 - hx, y + 0.5 - hy) / (radius * 0.45), 0.0, 1.0);
            c = MixColour(c, highlight, h * h);
            Blend(x, y, c, cover);
        }
    }
}

void Canvas::Star(double cx, double cy, double outer, double inner, Rgba colour)
{
    // Five points: a pixel is inside when its angle's radius limit exceeds its distance.
    for (int y = static_cast<int>(cy - outer - 1); y <= static_cast<int>(cy + outer + 1); ++y) {
        for (int x = static_cast<int>(cx - outer - 1); x <= static_cast<int>(cx + outer + 1); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
            // With the arguments in this order the angle is 0 straight up and grows clockwise, so
            // one point of the star faces up.
            double a = std::atan2(dx, -dy);
            // fmod keeps the sign, so a negative angle on the left half would push t above 1 and
            // the limit past the outer radius.
            if (a < 0) a += 2 * M_PI;
            const double sector = 2 * M_PI / 5;
            const double t = std::fabs(std::fmod(a, sector) / sector - 0.5) * 2;   // 1 at a point, 0 between
            // The limit runs linearly with the angle: outer at 0 degrees, halfway at 18, inner at
            // 36.
            const double limit = inner + (outer - inner) * t;
            Blend(x, y, colour, std::clamp(limit - d + 0.5, 0.0, 1.0));
        }
    }
}

// Sums the advances just as Text moves its pen, so the two agree: each is cut to whole pixels, and
// a glyph that does not load adds nothing. Returns 0 without a font.
int Canvas::TextWidth(const std::string& utf8, int size)
{
    FT_Face face = Face();
    if (!face) return 0;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    int width = 0;
    for (const uint32_t cp : CodePoints(utf8)) {
        // Advances are in 1/64 pixel.
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return width;
}

// Takes x and y as the top left corner of the line, not its baseline, and returns the width of the
// advances without the outline. The glyphs are first gathered into a coverage buffer, then blended
// as a whole: the outline underneath, the letters over it.
int Canvas::Text(double x, double y, const std::string& utf8, int size, Rgba colour, Rgba outline, int outlineWidth, Rgba bottomColour)
{
    FT_Face face = Face();
    if (!face) return 0;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    // FreeType gives the descender as negative, below the baseline, so it is negated to a depth.
    const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
    // Room on every side for the outline and for glyphs that reach a little beyond their advance;
    // the final blends subtract it again.
    const int pad = outlineWidth + 2;
    const int totalWidth = TextWidth(utf8, size);
    const int w = totalWidth + 2 * pad, h = ascent + descent + 2 * pad;
    std::vector<double> coverage(static_cast<size_t>(w) * h, 0.0);
    int pen = pad;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    for (const uint32_t cp : CodePoints(utf8)) {
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned r = 0; r < g->bitmap.rows; ++r) {
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                // bitmap_top counts upwards from the baseline, which lies at row pad + ascent:
                // with pad 2, ascent 20 and bitmap_top 15 the glyph starts in row 7.
                const int px = pen + g->bitmap_left + static_cast<int>(c), py = pad + ascent - g->bitmap_top + static_cast<int>(r);
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                double& cov = coverage[static_cast<size_t>(py) * w + px];
                // The larger value wins where glyphs overlap, so a translucent colour is not laid
                // on twice there.
                cov = std::max(cov, g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + c] / 255.0);
            }
        }
        pen += static_cast<int>(g->advance.x >> 6);
    }
    if (outlineWidth > 0) {
        std::vector<double> grown(coverage.size(), 0.0);
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                double best = 0;
                for (int dy = -outlineWidth; dy <= outlineWidth; ++dy) {
                    for (int dx = -outlineWidth; dx <= outlineWidth; ++dx) {
                        const int sx = px + dx, sy = py + dy;
                        if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                        // A round brush with a soft rim: for an outline of 2, offsets at distance
                        // 2 count half and the corner (2, 2), at 2.83, counts nothing.
                        const double falloff = std::clamp(outlineWidth + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
                        best = std::max(best, coverage[static_cast<size_t>(sy) * w + sx] * falloff);
                    }
                }
                grown[static_cast<size_t>(py) * w + px] = best;
            }
        }
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) Blend(static_cast<int>(x) - pad + px, static_cast<int>(y) - pad + py, outline, grown[static_cast<size_t>(py) * w + px]);
        }
    }
    // A bottom colour with alpha 0 stands for "no gradient".
    const bool gradient = bottomColour.a != 0;
    for (int py = 0; py < h; ++py) {
        // The gradient spans the line's height, not the padding: with ascent + descent = 24 and
        // pad 2, row 14 is halfway. The padding rows fall outside 0 to 1 and take the end colours.
        const Rgba c = gradient ? MixColour(colour, bottomColour, static_cast<double>(py - pad) / std::max(1, ascent + descent)) : colour;
        for (int px = 0; px < w; ++px) Blend(static_cast<int>(x) - pad + px, static_cast<int>(y) - pad + py, c, coverage[static_cast<size_t>(py) * w + px]);
    }
    return totalWidth;
}

// Centres the box of advance width by ascent plus descent, not the ink, so texts of one size share
// a baseline whatever letters they hold.
void Canvas::CentredText(double cx, double cy, const std::string& utf8, int size, Rgba colour, Rgba outline, int outlineWidth, Rgba bottomColour)
{
    FT_Face face = Face();
    if (!face) return;
    const int width = TextWidth(utf8, size);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6), descent = static_cast<int>(-face->size->metrics.descender >> 6);
    Text(cx - width / 2.0, cy - (ascent + descent) / 2.0, utf8, size, colour, outline, outlineWidth, bottomColour);
}

// Turns the source about its own centre, placed at (cx, cy); a positive angle in radians turns
// clockwise, as y runs down. It walks the target pixels and looks each one up in the source, since
// going the other way would leave holes. The source must be another canvas, or it would be read
// while being changed.
void Canvas::DrawRotated(const Canvas& source, double cx, double cy, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    // Half the diagonal, so the corners are inside the loops at any angle.
    const double reach = std::hypot(source.width_, source.height_) / 2 + 1;
    for (int y = static_cast<int>(cy - reach); y <= static_cast<int>(cy + reach); ++y) {
        for (int x = static_cast<int>(cx - reach); x <= static_cast<int>(cx + reach); ++x) {
            // The source point that lands on this pixel's centre.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double sx = dx * c + dy * s + source.width_ / 2.0, sy = -dx * s + dy * c + source.height_ / 2.0;
            // floor, not a plain cast: a cast would turn -0.3 into 0 and let points just outside
            // through the check as edge pixels.
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= source.width_ || iy >= source.height_) continue;
            Blend(x, y, source.pixels_[static_cast<size_t>(iy) * source.width_ + ix]);
        }
    }
}

// Without alpha the colours are written as stored, not laid on a background, so a transparent
// pixel shows its hidden colour.
bool Canvas::WritePng(const std::string& path, bool alpha) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a write error by jumping back here, which frees its structures and closes the
    // file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width_) * 4);
    for (int y = 0; y < height_; ++y) {
        size_t at = 0;
        for (int x = 0; x < width_; ++x) {
            const Rgba& p = pixels_[static_cast<size_t>(y) * width_ + x];
            row[at++] = p.r, row[at++] = p.g, row[at++] = p.b;
            if (alpha) row[at++] = p.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at fclose, so a full disk can show up here; its
    // result is part of the answer.
    return std::fclose(file) == 0;
}

bool Canvas::WriteJpeg(const std::string& path, int quality) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = static_cast<JDIMENSION>(width_);
    c.image_height = static_cast<JDIMENSION>(height_);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they also set a quality, so
    // the caller's comes after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width_) * 3);
    // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < width_; ++x) {
            const Rgba& p = pixels_[static_cast<size_t>(c.next_scanline) * width_ + x];
            // JPEG has no transparency here: alpha is dropped and the stored colour is written.
            row[static_cast<size_t>(x) * 3] = p.r, row[static_cast<size_t>(x) * 3 + 1] = p.g, row[static_cast<size_t>(x) * 3 + 2] = p.b;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Writes out what the compressor still holds, so it must come before the fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(file) == 0;
}
