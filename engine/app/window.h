// window.h - the main window and the screen-mode settings.
//
// The game makes its settings before InitializeEngine; they are stored
// (engine/core/screen.h, where the layers below read them) and applied when
// the window and the graphics device are made.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/screen.h"
#include "engine/platform/window/platform_window.h"

int SetScreenMode(int width, int height, int colourBits, int refreshRate);   // 0, -1 (or -2)
int SetWindowScale(double scale);                                           // 0
int ChangeWindowMode(int windowMode);                                       // 1 window, 0 full screen
int SetWindowTitle(const char* title);                                      // Shift_JIS; 0
int SetWindowIconId(int id);                                                // 0
// A window of free size: the player may resize and maximise it, the picture
// keeps the screen's shape inside it with black bars (set before start-up).
// Off, the client area is kept at the screen size times the window scale.
void SetWindowFreeSize(bool free);
// The pixels the screen is drawn at (engine/core/screen.h: its own, the
// window's, or automatic); set before start-up.
void SetDrawnPixels(DrawnPixels pixels);
// The window's place on the desktop and its client size when it is a
// window. Set before start-up, it is where the window opens (a place on no
// display opens centred on the first); read, the place it last had as a
// window (false before it had one).
struct WindowPlacement {
    int x, y, width, height;
};
void SetWindowPlacement(const WindowPlacement& placement);
// Without a placement, a free-size window opens at the largest of these
// scales of the screen size whose client area and frame fit the desktop's
// work area (the smallest when none does), centred in it; set before
// start-up. None given: the window scale's size, centred on the desktop.
void SetWindowScaleChoices(const std::vector<double>& scales);
bool GetWindowPlacement(WindowPlacement& placement);
// The rectangle of the window's drawable pixels the picture fills
// (FitPicture of the screen size in the drawable size; 0 x 0 without a window).
PictureRect GetPictureRect();

// A place in the window's own units as a place in the screen's units; false
// when it is on a bar or there is no picture. The pointer's place
// (engine/input/devices.h) is read through it.
bool WindowToScreenPlace(int windowX, int windowY, int& x, int& y);

// The program's icon pictures by resource id (32-bit ARGB), made before start-up.
void RegisterIconResource(int id, const uint32_t* argb, int width, int height);

// Queries of the window.
void GetWindowClientSize(int& width, int& height);      // the window's real client size; 0 x 0 without one
int GetDesktopColourBits();                             // 32 when unknown
int GetDisplayRefreshRate();                            // the desktop's refresh rate in Hz; 0 when unknown

// The one-copy check on its own, ahead of the engine's start: a program that
// writes files as it starts claims it before it touches them. true, or false
// when another copy (the same window class) runs. The window made later keeps
// the claim; CloseMainWindow or ReleaseSingleInstance gives it back.
bool ClaimSingleInstance();
void ReleaseSingleInstance();

// Engine internals: the window step of the start-up, shutdown and the window procedure.
constexpr int kSecondInstance = -2;
bool IsWindowActive();            // in the foreground
bool IsPointerTouch();            // the player plays by touch alone (no keyboard to name)
bool IsWindowDestroyed();         // the window is gone (closed, or destroyed at shutdown)
bool IsWindowCloseRequested();    // the window asked to close itself (a desktop it cannot follow)
int CreateMainWindow();           // 0, -1, or kSecondInstance (with its log line; sets quitRequested)
void CloseMainWindow();           // shutdown: window closed and destroyed, settings switched back
// Input events go on to engine/input, which owns the devices' state.
void HandleWindowEvent(const PlatformEvent& event);
void ResetWindowSettings();       // every setting to its default (tests)

// Called when the window needs repainting (the frame presentation installs it).
void SetWindowRepaintHandler(void (*repaint)());
