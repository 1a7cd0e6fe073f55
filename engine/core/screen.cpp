// screen.cpp - the screen settings (engine/core/screen.h).
#include "engine/core/screen.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the screen settings in one object, g_screen, which the store functions write and the
// getters read. Nothing here touches a window or a device, so a change takes effect only when a
// reader asks again. A width, height or colour depth of 0 is stored as it is and turned into its
// default on reading. FitPicture stands apart and works from its arguments alone.
struct ScreenSettings {
    int width = 0;          // 0: the default, 640 x 480
    int height = 0;
    int colourBits = 0;     // 0: the default, 16
    int refreshRate = 0;
    bool windowMode = false;
    DrawnPixels drawnPixels = DrawnPixels::Screen;
    double windowScale = 1.0;
    uint8_t background[3] = {0, 0, 0};
};

ScreenSettings g_screen;

int ScreenWidth()
{
    return g_screen.width ? g_screen.width : 640;
}

int ScreenHeight()
{
    return g_screen.height ? g_screen.height : 480;
}

}  // namespace

void StoreScreenMode(int width, int height, int colourBits, int refreshRate)
{
    g_screen.width = width;
    g_screen.height = height;
    g_screen.colourBits = colourBits;
    g_screen.refreshRate = refreshRate;
}

void GetScreenSettings(int& width, int& height, int& colourBits, int& refreshRate)
{
    width = ScreenWidth();
    height = ScreenHeight();
    colourBits = g_screen.colourBits ? g_screen.colourBits : 16;
    refreshRate = g_screen.refreshRate;
}

void StoreWindowMode(bool windowMode)
{
    g_screen.windowMode = windowMode;
}

bool IsWindowModeOn()
{
    return g_screen.windowMode;
}

void StoreDrawnPixels(DrawnPixels pixels)
{
    g_screen.drawnPixels = pixels;
}

DrawnPixels GetDrawnPixels()
{
    return g_screen.drawnPixels;
}

void StoreWindowScale(double scale)
{
    // Written as scale > 0 so that a NaN, which fails the comparison, also becomes 1.
    g_screen.windowScale = scale > 0 ? scale : 1.0;
}

double GetWindowScale()
{
    return g_screen.windowScale;
}

void GetWantedClientSize(int& width, int& height)
{
    // Full screen ignores the stored scale. In window mode 640 x 480 at 1.33 gives 851.2 x 638.4,
    // truncated to 851 x 638.
    const double scale = g_screen.windowMode ? g_screen.windowScale : 1.0;
    width = static_cast<int>(std::trunc(ScreenWidth() * scale));
    height = static_cast<int>(std::trunc(ScreenHeight() * scale));
}

int SetBackgroundColor(int red, int green, int blue)
{
    // Clamping comes before the narrowing, which would otherwise turn 300 into 44 instead of 255.
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    g_screen.background[0] = clamp(red);
    g_screen.background[1] = clamp(green);
    g_screen.background[2] = clamp(blue);
    return 0;
}

uint32_t GetClearColour()
{
    const uint8_t* c = g_screen.background;
    return 0xFF000000u | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[2];
}

void ResetScreenSettings()
{
    g_screen = ScreenSettings{};
}

PictureRect FitPicture(int width, int height, int areaWidth, int areaHeight)
{
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return PictureRect{0, 0, 0, 0};
    // The picture's width for the area's height, or its height for the area's width.
    const int64_t widthForHeight = static_cast<int64_t>(areaHeight) * width / height;
    PictureRect r{0, 0, areaWidth, areaHeight};
    // 640 x 480 in 1920 x 1080 would be 1440 wide, which fits, so the height fills the area and
    // left becomes 240.
    if (widthForHeight <= areaWidth) {
        r.width = static_cast<int>((static_cast<int64_t>(areaHeight) * width * 2 + height) / (2 * height));
        // The test above truncates but this width is rounded: 3 x 2 in 4 x 3 gives 4.5, which
        // passes as 4 and rounds to 5.
        r.width = std::min(r.width, areaWidth);
    } else {
        r.height = static_cast<int>((static_cast<int64_t>(areaWidth) * height * 2 + width) / (2 * width));
        r.height = std::min(r.height, areaHeight);
    }
    r.left = (areaWidth - r.width) / 2;
    r.top = (areaHeight - r.height) / 2;
    return r;
}
