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
int SetBackgroundColor(int red, int green, int blue);   // the clear colour; 0
uint32_t GetClearColour();                              // 0xFFRRGGBB
void ResetScreenSettings();                             // every setting to its default
