// canvas.h - an RGBA picture to paint the game's pictures on: fills,
// gradients, rounded panels, discs, stars and text in the game's gothic
// face (IPAGothic through fontconfig and FreeType), written as PNG or JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r, g, b, a;
};
constexpr Rgba kClear{0, 0, 0, 0};

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = kClear);
    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgba& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Paints `colour` over pixel (x, y) with the given coverage 0-1 (alpha blending).
    void Blend(int x, int y, Rgba colour, double coverage = 1.0);
    void Fill(int x, int y, int w, int h, Rgba colour);
    void VerticalGradient(int x, int y, int w, int h, Rgba top, Rgba bottom);
    // A panel with rounded corners, a vertical gradient and a border.
    void Panel(int x, int y, int w, int h, int radius, Rgba top, Rgba bottom, Rgba border, int borderWidth);
    // A disc with a highlight toward the top left (a shiny ball or lamp).
    void Ball(double cx, double cy, double radius, Rgba colour, Rgba highlight);
    void Disc(double cx, double cy, double radius, Rgba colour);
    void Star(double cx, double cy, double outer, double inner, Rgba colour);
    // Text (UTF-8) with its top-left at (x, y) and a pixel size; an outline of
    // `outlineWidth` pixels when that is above 0. Returns the advance width.
    int Text(double x, double y, const std::string& utf8, int size, Rgba colour, Rgba outline = kClear, int outlineWidth = 0,
             Rgba bottomColour = kClear);
    int TextWidth(const std::string& utf8, int size);
    // Text centred on (cx, cy).
    void CentredText(double cx, double cy, const std::string& utf8, int size, Rgba colour, Rgba outline = kClear, int outlineWidth = 0,
                     Rgba bottomColour = kClear);
    // Paints `source` rotated by `angle` radians (clockwise on the picture) with
    // its centre at (cx, cy).
    void DrawRotated(const Canvas& source, double cx, double cy, double angle);
    bool WritePng(const std::string& path, bool alpha = true) const;
    bool WriteJpeg(const std::string& path, int quality) const;

private:
    int width_, height_;
    std::vector<Rgba> pixels_;
};

// The font used for pictures; false when no face could be opened.
bool CanvasFontReady();

// The words of the pictures. Their texts are the message ids of the game's
// catalogue; DrawWordsFrom names the catalogue (.mo bytes) they are drawn
// from until it is called again, or none for the Japanese they are written in.
void DrawWordsFrom(const std::string* catalogue);
std::string T(const char8_t* japanese);   // a text in the language being drawn
// The size at which a translated text fits `width` (the Japanese, which its
// picture was drawn around, keeps `size`).
int Fit(Canvas& c, const std::string& text, int size, int width);
