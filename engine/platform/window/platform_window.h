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
    PointerMove,    // the mouse (or a finger: touch comes as the mouse) over the window
    PointerDown,
    PointerUp,
    PointerLeave,   // the pointer left the window
    PadButtonDown,  // a game controller's button (button: its PlatformPadButton)
    PadButtonUp,
    PadAxis,        // a stick's axis moved (axis: its PlatformPadAxis, value: -32768..32767)
    PadRemoved,     // the controller in use went away: everything on it is released
};

// The controller's buttons as SDL's game-controller API and XInput name them
// (the Xbox layout: A at the bottom, B right, X left, Y top).
enum PlatformPadButton : int {
    kPadButtonA, kPadButtonB, kPadButtonX, kPadButtonY, kPadButtonBack, kPadButtonStart,
    kPadButtonDpadUp, kPadButtonDpadDown, kPadButtonDpadLeft, kPadButtonDpadRight, kPadButtonCount
};
enum PlatformPadAxis : int { kPadAxisLeftX, kPadAxisLeftY, kPadAxisCount };

enum PlatformPointerButton : int { kPointerLeft = 1, kPointerMiddle = 2, kPointerRight = 3 };

struct PlatformEvent {
    PlatformEventType type;
    int virtualKey = 0;   // KeyDown, KeyUp: the Windows virtual key
    int x = 0, y = 0;     // Moved: the place; Resized: the size; Pointer*: the place in the window's own units
    int button = 0;       // PointerDown, PointerUp: a PlatformPointerButton; PadButton*: a PlatformPadButton
    int axis = 0;         // PadAxis: a PlatformPadAxis
    int value = 0;        // PadAxis: -32768..32767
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

// Full screen is a borderless window over the whole display at the desktop's
// own mode; resizable lets the player size and maximise the window.
bool PlatformCreateWindow(const std::string& title, int x, int y, int width, int height, bool fullScreen,
                          bool resizable, std::string& error);
void PlatformDestroyWindow();
bool PlatformHasWindow();
void* PlatformNativeWindow();                            // the SDL window or the HWND, for the graphics device
void PlatformSetWindowTitle(const std::string& title);
void PlatformSetWindowIcon(const uint32_t* argb, int width, int height);
void PlatformSetWindowGeometry(int x, int y, int width, int height);
// The client area in the units of pointer places and window sizes: its real
// pixels on Windows, the desktop's points with SDL (fewer than the pixels of
// a high-DPI display).
void PlatformGetClientSize(int& width, int& height);
void PlatformGetDrawableSize(int& width, int& height);  // the client area in real pixels (high-DPI displays)
bool PlatformIsPlaceOnDisplay(int x, int y, int width, int height);   // some of it on some display
// The first display's work area (without the desktop's panels and task bar)
// less a window's frame: the room a resizable window's client area has. False
// when unknown.
bool PlatformClientWorkArea(int& x, int& y, int& width, int& height);
// The player's pointer is a finger: a touch screen and no mouse (a phone, a
// tablet); then there is no keyboard to name keys of either.
bool PlatformPointerIsTouch();
void PlatformGetWindowPosition(int& x, int& y);
bool PlatformSetFullScreen(bool fullScreen);
void PlatformShowWindow();
void PlatformRaiseWindow();
void PlatformShowCursor(bool show);
void PlatformEnableScreenSaver(bool enable);
void PlatformEnableTextInput(bool enable);

bool PlatformNextEvent(PlatformEvent& event);           // false when the queue is empty

// Game controllers: the first one plugged in (before or during play) is the
// one in use; its events come through PlatformNextEvent. Rumble is a short
// buzz at a strength 0..1 where the controller has it.
bool PlatformHasGamepad();
bool PlatformRumbleGamepad(float strength, int milliseconds);
void PlatformPostEvent(const PlatformEvent& event);     // to the back of the engine's own queue; any thread
void PlatformClearPostedEvents();
void PlatformSleepMilliseconds(int ms);
