// screen.h - the screen settings every layer reads.
//
// The screen size and colour depth, window or full-screen mode, the window
// scale and the clear colour. The game makes them before the engine starts;
// the window (engine/app/window.h) changes them while it runs and applies
// them to the window, the graphics device and the fonts read them here. In
// window mode the client area is the screen size times the window scale
// (truncated); in full-screen mode the window covers the display at the
// screen size.
#pragma once

#include <cstdint>

void StoreScreenMode(int width, int height, int colourBits, int refreshRate);
void GetScreenSettings(int& width, int& height, int& colourBits, int& refreshRate);   // with the defaults
void StoreWindowMode(bool windowMode);
bool IsWindowModeOn();
void StoreWindowScale(double scale);           // a scale not above 0 is taken as 1
double GetWindowScale();
void GetWantedClientSize(int& width, int& height);
// The pixels the screen is drawn at. The screen keeps its size in every
// coordinate; drawn at the window's pixels (the pixels its picture covers in
// the window) it is sharp at any window size. Automatic: the window's pixels,
// but on a software renderer at most the screen's own (every pixel costs the
// processor). Screen (the default): its own size, scaled to the window.
enum class DrawnPixels : int { Screen, Window, Automatic };
void StoreDrawnPixels(DrawnPixels pixels);
DrawnPixels GetDrawnPixels();
int SetBackgroundColor(int red, int green, int blue);   // the clear colour; 0
uint32_t GetClearColour();                              // 0xFFRRGGBB
void ResetScreenSettings();                             // every setting to its default

// Where a picture of width x height goes in an area: as large as fits with
// its shape kept (sides rounded to the nearest pixel), centred; the rest of
// the area is bars. Empty for an empty picture or area.
struct PictureRect {
    int left, top, width, height;
};
PictureRect FitPicture(int width, int height, int areaWidth, int areaHeight);
