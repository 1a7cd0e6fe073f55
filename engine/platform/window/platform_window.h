// platform_window.h - the window system: SDL2 on Linux
// (platform_window.cpp), Win32 on Windows (platform_window_win32.cpp).
//
// One top-level window, an event queue the engine drains one event at a time
// (the engine's own posted events first, then the window system's), the
// desktop's display modes, the cursor, the screen saver, the text-input
// method, and the single-instance lock. Keys arrive as events carrying
// Windows virtual-key codes. Text is UTF-8 here; the engine converts.
#pragma once

#include <cstdint>
#include <string>

enum class PlatformEventType {
    Close,          // the user (or the engine) asks the window to close
    Quit,           // the quit message: the message loop is over
    Activate,
    Deactivate,
    Expose,         // the window needs repainting
    DisplayChange,
    KeyDown,
    KeyUp,
    Moved,
    Resized,
};

struct PlatformEvent {
    PlatformEventType type;
    int virtualKey;     // KeyDown, KeyUp
    int x, y;           // Moved, Resized
};

struct PlatformDisplayMode {
    int width;
    int height;
    int bitsPerPixel;   // bytes per pixel x 8
    int refreshRate;
};

bool PlatformVideoStart(std::string& error);            // false with a reason when there is no display
void PlatformVideoStop();
bool PlatformDesktopMode(PlatformDisplayMode& mode);    // false when unknown
int PlatformDisplayModeCount();
bool PlatformGetDisplayMode(int index, PlatformDisplayMode& mode);

// Single instance: held until released or the process ends; false when
// another process holds the same name.
bool PlatformAcquireInstance(const std::string& name);
void PlatformReleaseInstance();

bool PlatformCreateWindow(const std::string& title, int x, int y, int width, int height, bool fullScreen,
                          std::string& error);
void PlatformDestroyWindow();
bool PlatformHasWindow();
void* PlatformNativeWindow();                            // the SDL window or the HWND, for the graphics device
void PlatformSetWindowTitle(const std::string& title);
void PlatformSetWindowIcon(const uint32_t* argb, int width, int height);
void PlatformSetWindowGeometry(int x, int y, int width, int height);
void PlatformGetClientSize(int& width, int& height);
void PlatformGetWindowPosition(int& x, int& y);
bool PlatformSetFullScreen(bool fullScreen);
void PlatformShowWindow();
void PlatformRaiseWindow();
void PlatformShowCursor(bool show);
void PlatformEnableScreenSaver(bool enable);
void PlatformEnableTextInput(bool enable);

bool PlatformNextEvent(PlatformEvent& event);           // false when the queue is empty
void PlatformPostEvent(const PlatformEvent& event);     // to the back of the engine's own queue; any thread
void PlatformClearPostedEvents();
void PlatformSleepMilliseconds(int ms);
