// window.h - the main window and the screen-mode settings.
//
// The game makes its settings before InitializeEngine; they are stored
// (engine/core/screen.h, where the layers below read them) and applied when
// the window and the graphics device are made.
#pragma once

#include <cstdint>

#include "engine/core/screen.h"
#include "engine/platform/window/platform_window.h"

int SetScreenMode(int width, int height, int colourBits, int refreshRate);   // 0, -1 (or -2)
int SetWindowScale(double scale);                                           // 0
int ChangeWindowMode(int windowMode);                                       // 1 window, 0 full screen
int SetWindowTitle(const char* title);                                      // Shift_JIS; 0
int SetWindowIconId(int id);                                                // 0
// The program's icon pictures by resource id (32-bit ARGB), made before start-up.
void RegisterIconResource(int id, const uint32_t* argb, int width, int height);

// Queries of the window.
void GetWindowClientSize(int& width, int& height);      // the window's real client size; 0 x 0 without one
int GetDesktopColourBits();                             // 32 when unknown

// Engine internals: the window step of the start-up, shutdown and the window procedure.
constexpr int kSecondInstance = -2;
bool IsWindowActive();            // in the foreground
bool IsWindowDestroyed();         // the window is gone (closed, or destroyed at shutdown)
bool IsWindowCloseRequested();    // the window asked to close itself (a desktop it cannot follow)
int CreateMainWindow();           // 0, -1, or kSecondInstance (with its log line; sets quitRequested)
void CloseMainWindow();           // shutdown: window closed and destroyed, settings switched back
void HandleWindowEvent(const PlatformEvent& event);
void GetVirtualKeyState(uint8_t vkState[256]);   // keys down, and keys pressed since the last read
void ForgetReadKeyPresses();      // the pump, before its events: presses already read are forgotten
void ResetWindowSettings();       // every setting to its default (tests)

// Called when the window needs repainting (the frame presentation installs it).
void SetWindowRepaintHandler(void (*repaint)());
