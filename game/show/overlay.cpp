// overlay.cpp - boxes and text for the player's aids.
#include "game/show/overlay.h"

#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/show/assets.h"

// Draws tinted boxes and measures, centres and wraps text for the aids. The text helpers share the
// default font's current size, so it must be set before WrapText or DrawCentredText and stay the
// same until the lines are drawn. DrawBox borrows the global blend mode and brightness and puts
// both back, leaving the caller's drawing unaffected.
void DrawBox(int x, int y, int width, int height, int red, int green, int blue, int alpha)
{
    const Handle plain = gameAssets.plain;
    // Returns before any drawing state is touched, so nothing needs restoring.
    if (plain <= 0 || width <= 0 || height <= 0) return;
    int mode = 0, parameter = 0, r = 255, g = 255, b = 255;
    GetBlendMode(mode, parameter);
    GetDrawBrightness(r, g, b);
    SetBlendMode(1, alpha);
    SetDrawBrightness(red, green, blue);
    DrawImageQuad(x, y, x + width, y, x + width, y + height, x, y + height, plain, 0);
    SetDrawBrightness(r, g, b);
    SetBlendMode(mode, parameter);
}

int TextWidth(const char* text)
{
    return GetStringWidthWithFont(text, GetDefaultFont());
}

int DrawCentredText(int centreX, int y, const char* text, ColorValue colour, ColorValue edge)
{
    const int width = TextWidth(text);
    DrawTextAt(centreX - width / 2, y, text, colour, edge);
    return width;
}

std::vector<std::string> WrapText(const std::string& text, int width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start, lastSpace = std::string::npos;
        while (end < text.size()) {
            const size_t step = CharacterBytesAt(text, end);
            // `end > start` lets the first character through even when it alone is wider than
            // `width`; otherwise `start` would never advance and the loop would not end.
            if (TextWidth(text.substr(start, end + step - start).c_str()) > width && end > start) break;
            if (text[end] == ' ') lastSpace = end;
            end += step;
        }
        // A space late in the line is the place to break (words, the keys'
        // list); Japanese breaks between any two characters.
        if (end < text.size() && lastSpace != std::string::npos && lastSpace > start + (end - start) * 3 / 5) end = lastSpace;
        // For a line from 0 to 20, a space at 13 becomes the break, being past 12 (three fifths),
        // while one at 12 is ignored and the cut stays at 20.
        lines.push_back(text.substr(start, end - start));
        start = end;
        while (start < text.size() && text[start] == ' ') ++start;
    }
    return lines;
}
