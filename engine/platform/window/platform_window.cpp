// platform_window.cpp - SDL2 window, events, display modes, for Linux and
// the browser alike; what differs between the two (the single-instance lock,
// the OpenGL flavour, what a hidden window means) is the host's
// (window_host.h).
//
// SDL windows have no frame of their own (the window manager adds it), so the
// client area is the window's size. Key events are turned from SDL scancodes
// into Windows virtual-key codes here, so everything above speaks the codes
// of the key tables.
#include "engine/platform/window/platform_window.h"
#include "engine/platform/window/posted_events.h"
#include "engine/platform/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The state shared by the functions below. The window and the pad are owned here and closed by
// PlatformDestroyWindow and PlatformVideoStop; a null pointer means there is none, and most
// functions then do nothing or report false or zero. The value of finger has a meaning only while
// fingerDown is true.
struct WindowPlatformState {
    bool videoStarted = false;
    bool controllersStarted = false;
    SDL_Window* window = nullptr;
    SDL_GameController* pad = nullptr;   // the controller in use
    SDL_FingerID finger = 0;             // the finger that is the pointer, while one is down
    bool fingerDown = false;
};

WindowPlatformState g_platform;

// SDL scancode -> Windows virtual key; 0 for keys the engine does not know.
int VirtualKeyOf(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return 112 + (code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return 97 + (code - SDL_SCANCODE_KP_1);
    struct Pair {
        SDL_Scancode code;
        int vk;
    };
    // The two zeros stand here because SDL numbers 0 after 9, on the main row and on the keypad
    // alike, while the virtual keys put it before 1. Both Enter keys give 13, so they cannot be
    // told apart above this layer.
    static constexpr Pair kKeys[] = {
        {SDL_SCANCODE_0, '0'},           {SDL_SCANCODE_RETURN, 13},        {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_BACKSPACE, 8},     {SDL_SCANCODE_TAB, 9},            {SDL_SCANCODE_SPACE, 32},
        {SDL_SCANCODE_MINUS, 189},       {SDL_SCANCODE_EQUALS, 187},       {SDL_SCANCODE_LEFTBRACKET, 219},
        {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_BACKSLASH, 220},   {SDL_SCANCODE_SEMICOLON, 186},
        {SDL_SCANCODE_APOSTROPHE, 222},  {SDL_SCANCODE_GRAVE, 192},        {SDL_SCANCODE_COMMA, 188},
        {SDL_SCANCODE_PERIOD, 190},      {SDL_SCANCODE_SLASH, 191},        {SDL_SCANCODE_CAPSLOCK, 20},
        {SDL_SCANCODE_SCROLLLOCK, 145},  {SDL_SCANCODE_PAUSE, 19},         {SDL_SCANCODE_INSERT, 45},
        {SDL_SCANCODE_HOME, 36},         {SDL_SCANCODE_PAGEUP, 33},        {SDL_SCANCODE_DELETE, 46},
        {SDL_SCANCODE_END, 35},          {SDL_SCANCODE_PAGEDOWN, 34},      {SDL_SCANCODE_RIGHT, 39},
        {SDL_SCANCODE_LEFT, 37},         {SDL_SCANCODE_DOWN, 40},          {SDL_SCANCODE_UP, 38},
        {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_KP_DIVIDE, 111},   {SDL_SCANCODE_KP_MULTIPLY, 106},
        {SDL_SCANCODE_KP_MINUS, 109},    {SDL_SCANCODE_KP_PLUS, 107},      {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_KP_0, 96},         {SDL_SCANCODE_KP_PERIOD, 110},    {SDL_SCANCODE_INTERNATIONAL1, 226},
        {SDL_SCANCODE_LCTRL, 162},       {SDL_SCANCODE_LSHIFT, 160},       {SDL_SCANCODE_LALT, 164},
        {SDL_SCANCODE_RCTRL, 163},       {SDL_SCANCODE_RSHIFT, 161},       {SDL_SCANCODE_RALT, 165},
    };
    for (const Pair& pair : kKeys) {
        if (pair.code == code) return pair.vk;
    }
    return 0;
}

// Gives -1 for buttons the engine has no name for; 0 would not do, as it is kPadButtonA.
int PadButtonOf(Uint8 button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return kPadButtonA;
    case SDL_CONTROLLER_BUTTON_B: return kPadButtonB;
    case SDL_CONTROLLER_BUTTON_X: return kPadButtonX;
    case SDL_CONTROLLER_BUTTON_Y: return kPadButtonY;
    case SDL_CONTROLLER_BUTTON_BACK: return kPadButtonBack;
    case SDL_CONTROLLER_BUTTON_START: return kPadButtonStart;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return kPadButtonDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kPadButtonDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kPadButtonDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kPadButtonDpadRight;
    default: return -1;
    }
}

// The instance id that SDL puts into the events of an opened controller, or -1 when none is in
// use. SDL's valid ids are not negative, so with no pad the comparisons in Translate reject
// controller events.
SDL_JoystickID PadInstance()
{
    return g_platform.pad ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_platform.pad)) : -1;
}

// Opens the controller of a joystick device index when none is in use.
void OpenPad(int deviceIndex)
{
    // The first controller keeps its place: while it is open, others plugged in are ignored. If
    // opening fails the pointer stays null and the next device offered is tried.
    if (g_platform.pad || !SDL_IsGameController(deviceIndex)) return;
    g_platform.pad = SDL_GameControllerOpen(deviceIndex);
}

// Translates one SDL event; false for events the engine does not use.
bool Translate(const SDL_Event& sdl, PlatformEvent& event)
{
    // Starts from defaults, so nothing from an earlier event is left in fields that this type does
    // not fill.
    event = PlatformEvent{};
    switch (sdl.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an added device SDL's which is a device index, as OpenPad wants; for a removed one
        // and for buttons and axes it is the instance id.
        OpenPad(sdl.cdevice.which);
        return false;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (sdl.cdevice.which != PadInstance()) return false;
        SDL_GameControllerClose(g_platform.pad);
        // Cleared before the loop, because OpenPad does nothing while a pad is set.
        g_platform.pad = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);   // another one plugged in takes over
        // Sent even when another controller has just taken over, since what was held on the old
        // one must still be released.
        event.type = PlatformEventType::PadRemoved;
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        event.button = PadButtonOf(sdl.cbutton.button);
        // Only the controller in use is heard. The test for a negative button also drops those
        // that PadButtonOf does not map.
        if (sdl.cbutton.which != PadInstance() || event.button < 0) return false;
        event.type = sdl.type == SDL_CONTROLLERBUTTONDOWN ? PlatformEventType::PadButtonDown : PlatformEventType::PadButtonUp;
        return true;
    case SDL_CONTROLLERAXISMOTION:
        // Of the axes only the left stick's two are passed on, with SDL's value unchanged.
        if (sdl.caxis.which != PadInstance()) return false;
        if (sdl.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) event.axis = kPadAxisLeftX;
        else if (sdl.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) event.axis = kPadAxisLeftY;
        else return false;
        event.type = PlatformEventType::PadAxis;
        event.value = sdl.caxis.value;
        return true;
    case SDL_QUIT:
        event.type = PlatformEventType::Close;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // A held key gives one KeyDown; the system's repeats are dropped here.
        if (sdl.key.repeat) return false;
        event.virtualKey = VirtualKeyOf(sdl.key.keysym.scancode);
        if (event.virtualKey == 0) return false;
        event.type = sdl.type == SDL_KEYDOWN ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
        return true;
    case SDL_WINDOWEVENT:
        switch (sdl.window.event) {
        // The window's close button and SDL_QUIT both become Close, so one closing may be reported
        // twice.
        case SDL_WINDOWEVENT_CLOSE: event.type = PlatformEventType::Close; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: event.type = PlatformEventType::Activate; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: event.type = PlatformEventType::Deactivate; return true;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_SHOWN:
            // Where the host does not count a hidden window as inactive, only the focus events
            // switch between Activate and Deactivate.
            if (!HostHiddenIsInactive()) return false;
            event.type = sdl.window.event == SDL_WINDOWEVENT_SHOWN ? PlatformEventType::Activate : PlatformEventType::Deactivate;
            return true;
        case SDL_WINDOWEVENT_EXPOSED: event.type = PlatformEventType::Expose; return true;
        case SDL_WINDOWEVENT_LEAVE: event.type = PlatformEventType::PointerLeave; return true;
        case SDL_WINDOWEVENT_MOVED:
            event.type = PlatformEventType::Moved;
            event.x = sdl.window.data1;
            event.y = sdl.window.data2;
            return true;
        // SDL sends this for each change of size, by a call or by the user, and RESIZED in
        // addition only for changes from outside. Taking this one alone reports each change once.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event.type = PlatformEventType::Resized;
            event.x = sdl.window.data1;
            event.y = sdl.window.data2;
            return true;
        default:
            return false;
        }
    case SDL_DISPLAYEVENT:
        event.type = PlatformEventType::DisplayChange;
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // The first finger down is the pointer with its left button held;
        // lifted, the pointer stays where it was (the chute goes to a tap's
        // place). Other fingers are not followed.
        const SDL_TouchFingerEvent& touch = sdl.tfinger;
        if (!g_platform.window || touch.windowID != SDL_GetWindowID(g_platform.window)) return false;
        // Example: finger 7 goes down and becomes the pointer, and finger 9 is then dropped. When
        // 7 is lifted, 9 stays ignored although it still touches, because fingerDown is false; the
        // next finger to go down is the pointer again.
        if (sdl.type == SDL_FINGERDOWN && !g_platform.fingerDown) {
            g_platform.finger = touch.fingerId;
            g_platform.fingerDown = true;
        } else if (!g_platform.fingerDown || touch.fingerId != g_platform.finger) {
            return false;
        }
        int width = 0, height = 0;
        SDL_GetWindowSize(g_platform.window, &width, &height);
        // SDL gives touches as fractions of the window, so they are scaled to the units the mouse
        // uses: 0.25 in a window 800 wide becomes 200.
        event.x = static_cast<int>(touch.x * static_cast<float>(width));
        event.y = static_cast<int>(touch.y * static_cast<float>(height));
        event.button = kPointerLeft;
        event.type = sdl.type == SDL_FINGERDOWN ? PlatformEventType::PointerDown
                     : sdl.type == SDL_FINGERUP ? PlatformEventType::PointerUp
                                                : PlatformEventType::PointerMove;
        // Cleared only after the checks above, which need it still set to let this finger's own
        // release through.
        if (sdl.type == SDL_FINGERUP) g_platform.fingerDown = false;
        return true;
    }
    case SDL_MOUSEMOTION:
        event.type = PlatformEventType::PointerMove;
        event.x = sdl.motion.x;
        event.y = sdl.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Extra buttons, such as those at a mouse's side, are dropped here, so the choice below
        // can take anything that is neither left nor middle as the right one.
        if (sdl.button.button != SDL_BUTTON_LEFT && sdl.button.button != SDL_BUTTON_MIDDLE &&
            sdl.button.button != SDL_BUTTON_RIGHT) {
            return false;
        }
        event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? PlatformEventType::PointerDown : PlatformEventType::PointerUp;
        event.button = sdl.button.button == SDL_BUTTON_LEFT     ? kPointerLeft
                       : sdl.button.button == SDL_BUTTON_MIDDLE ? kPointerMiddle
                                                                : kPointerRight;
        event.x = sdl.button.x;
        event.y = sdl.button.y;
        return true;
    default:
        return false;
    }
}

}  // namespace

// A second call does nothing and succeeds. The order matters: the hints are set before the video
// system starts, and the OpenGL attributes before any window is created, because SDL reads them at
// that moment. After a failure in HostStartVideo nothing is marked as started.
bool PlatformVideoStart(std::string& error)
{
    if (g_platform.videoStarted) return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");   // the engine switches it itself
    // With 0 SDL keeps its own handlers for the interrupt and terminate signals, which turn them
    // into SDL_QUIT and so into a Close event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");   // touches are the pointer by themselves (Translate)
    if (!HostStartVideo(error)) return false;
    // The graphics stand-in draws with OpenGL 3.3 core into its own
    // framebuffers; the window's own buffer only receives finished frames.
    // VADUVADOZ_GL=es asks for OpenGL ES 3.0 instead, the browser's WebGL 2
    // on the desktop, so that the two paths can be compared here; the
    // browser has nothing else.
    const bool es = HostDrawsWithOpenGlEs();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    // Together with the major version above this asks for 3.0 with OpenGL ES and for 3.3
    // otherwise.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window's buffer only receives finished pictures, so it needs neither depth nor stencil.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    g_platform.videoStarted = true;
    // Game controllers (several makes through SDL's mapping database); the
    // game plays without them when there is no such subsystem.
    g_platform.controllersStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return true;
}

// Takes things down in the reverse order of dependence: the pad before its subsystem, the window
// before the video system. Each step checks its own flag or pointer, so this may be called twice,
// or after a start that failed.
void PlatformVideoStop()
{
    if (g_platform.pad) SDL_GameControllerClose(g_platform.pad);
    g_platform.pad = nullptr;
    if (g_platform.controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_platform.controllersStarted = false;
    PlatformDestroyWindow();
    if (g_platform.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_platform.videoStarted = false;
    PlatformClearPostedEvents();
}

static void ToDisplayMode(const SDL_DisplayMode& sdl, PlatformDisplayMode& mode)
{
    mode.width = sdl.w;
    mode.height = sdl.h;
    // Counted in bytes rather than in the format's significant bits: SDL's XRGB format uses 24
    // bits but fills 4 bytes, so it is reported as 32. A format SDL does not know gives 0 bytes
    // and is taken as 32 too.
    const int bytes = SDL_BYTESPERPIXEL(sdl.format);
    mode.bitsPerPixel = bytes > 0 ? bytes * 8 : 32;
    mode.refreshRate = sdl.refresh_rate;
}

// The modes here and below are those of display 0, whichever display the window is on. The output
// is left untouched when the answer is false.
bool PlatformDesktopMode(PlatformDisplayMode& mode)
{
    SDL_DisplayMode sdl{};
    if (!g_platform.videoStarted || SDL_GetDesktopDisplayMode(0, &sdl) != 0) return false;
    ToDisplayMode(sdl, mode);
    return true;
}

// SDL reports an error as a negative number, which becomes 0, so a loop up to the count is simply
// not entered.
int PlatformDisplayModeCount()
{
    if (!g_platform.videoStarted) return 0;
    const int count = SDL_GetNumDisplayModes(0);
    return count > 0 ? count : 0;
}

// Indexes run from 0 to PlatformDisplayModeCount() - 1; SDL refuses others, and the answer is then
// false.
bool PlatformGetDisplayMode(int index, PlatformDisplayMode& mode)
{
    SDL_DisplayMode sdl{};
    if (!g_platform.videoStarted || SDL_GetDisplayMode(0, index, &sdl) != 0) return false;
    ToDisplayMode(sdl, mode);
    return true;
}

// The window is created hidden and stays so until PlatformShowWindow, which leaves time to set its
// title, icon and place. The error text is filled in only when the result is false.
bool PlatformCreateWindow(const std::string& title, int x, int y, int width, int height, bool fullScreen,
                          bool resizable, std::string& error)
{
    if (!g_platform.videoStarted) {
        error = "the video system is not started";
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    g_platform.window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!g_platform.window) {
        // Some drivers have no OpenGL; the window itself may still be made.
        g_platform.window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags & ~SDL_WINDOW_OPENGL);
    }
    if (!g_platform.window) {
        error = SDL_GetError();
        return false;
    }
    HostWindowCreated();
    return true;
}

// Does nothing without a window, so PlatformVideoStop can call it after the engine has already
// done so.
void PlatformDestroyWindow()
{
    if (!g_platform.window) return;
    // A window closed by its user goes before the graphics device: drawing the
    // driver still has queued for it is finished first, or the driver loses
    // the memory of that unfinished work.
    if (SDL_GL_GetCurrentWindow() == g_platform.window) {
        using FinishFunction = void (*)();
        // Looked up at run time, as this code does not link to OpenGL itself. The lookup needs a
        // current context, which the test above has made sure of.
        if (auto finish = reinterpret_cast<FinishFunction>(SDL_GL_GetProcAddress("glFinish"))) finish();
    }
    SDL_DestroyWindow(g_platform.window);
    g_platform.window = nullptr;
}

bool PlatformHasWindow()
{
    return g_platform.window != nullptr;
}

// This is SDL's own window pointer, not the handle of the system beneath it, and null when there
// is no window. It must not be used after PlatformDestroyWindow.
void* PlatformNativeWindow()
{
    return g_platform.window;
}

void PlatformSetWindowTitle(const std::string& title)
{
    if (g_platform.window) SDL_SetWindowTitle(g_platform.window, title.c_str());
}

void PlatformSetWindowIcon(const uint32_t* argb, int width, int height)
{
    if (!g_platform.window || !argb) return;
    // The surface only borrows the caller's pixels, rows of width * 4 bytes without padding. SDL
    // takes a copy for the icon, so both the surface and the caller's array may go once this
    // returns.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(g_platform.window, surface);
    SDL_FreeSurface(surface);
}

void PlatformSetWindowGeometry(int x, int y, int width, int height)
{
    if (!g_platform.window) return;
    SDL_SetWindowSize(g_platform.window, width, height);
    SDL_SetWindowPosition(g_platform.window, x, y);
}

void PlatformGetClientSize(int& width, int& height)
{
    width = height = 0;
    if (g_platform.window) SDL_GetWindowSize(g_platform.window, &width, &height);
}

// On a display with two pixels to a point, a client area of 800 by 600 gives 1600 by 1200 here.
// Without OpenGL, or when SDL gives no usable size, the answer falls back to the client size.
void PlatformGetDrawableSize(int& width, int& height)
{
    width = height = 0;
    if (!g_platform.window) return;
    if (SDL_GetWindowFlags(g_platform.window) & SDL_WINDOW_OPENGL) SDL_GL_GetDrawableSize(g_platform.window, &width, &height);
    if (width <= 0 || height <= 0) SDL_GetWindowSize(g_platform.window, &width, &height);
}

bool PlatformPointerIsTouch()
{
    return HostPointerIsTouch();
}

bool PlatformClientWorkArea(int& x, int& y, int& width, int& height)
{
    SDL_Rect usable{};
    if (!g_platform.videoStarted || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return false;
    // The window manager's frame is not known before the window has one: room
    // for a title bar and borders of the usual sizes.
    constexpr int kFrameWidth = 16, kFrameHeight = 48;
    // The frame's 48 rows are split into 40 above and 8 below, its 16 columns into 8 on each side.
    // A usable area of 1920 by 1080 at (0, 0) gives a client area of 1904 by 1032 at (8, 40),
    // whose lower edge is 1072, with 8 left for the border.
    x = usable.x + kFrameWidth / 2;
    y = usable.y + kFrameHeight - kFrameWidth / 2;
    width = usable.w - kFrameWidth;
    height = usable.h - kFrameHeight;
    // A display smaller than the frame gives false, though the outputs have been written by then.
    return width > 0 && height > 0;
}

bool PlatformIsPlaceOnDisplay(int x, int y, int width, int height)
{
    if (!g_platform.videoStarted) return false;
    const SDL_Rect place{x, y, width, height};
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds, overlap;
        // A place counts only if at least 32 by 32 of it lies on one display, enough to see and to
        // take hold of. A window 800 wide at x = -780 shows just 20 columns on a display that
        // starts at 0, and is refused there.
        if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_IntersectRect(&place, &bounds, &overlap) &&
            overlap.w >= 32 && overlap.h >= 32) {
            return true;
        }
    }
    return false;
}

void PlatformGetWindowPosition(int& x, int& y)
{
    x = y = 0;
    if (g_platform.window) SDL_GetWindowPosition(g_platform.window, &x, &y);
}

bool PlatformSetFullScreen(bool fullScreen)
{
    if (!g_platform.window) return false;
    // The desktop variant covers the display without changing its mode; 0 brings the ordinary
    // window back. The answer is SDL's success, not the state the window is in.
    return SDL_SetWindowFullscreen(g_platform.window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void PlatformShowWindow()
{
    if (g_platform.window) SDL_ShowWindow(g_platform.window);
}

void PlatformRaiseWindow()
{
    if (g_platform.window) SDL_RaiseWindow(g_platform.window);
}

void PlatformShowCursor(bool show)
{
    if (g_platform.videoStarted) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void PlatformEnableScreenSaver(bool enable)
{
    if (!g_platform.videoStarted) return;
    if (enable) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

void PlatformEnableTextInput(bool enable)
{
    if (!g_platform.videoStarted) return;
    if (enable) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

// The engine's own events come first, then the host's, then SDL's. The host is asked only while a
// window exists.
bool PlatformNextEvent(PlatformEvent& event)
{
    if (TakePostedEvent(event)) return true;
    if (!g_platform.videoStarted) return false;
    if (g_platform.window && HostNextEvent(event)) return true;
    SDL_Event sdl;
    // Goes on past events that Translate rejects, so false means that the queue is empty and not
    // that one event was of no use. Controllers are also opened and closed in this loop, so
    // PlatformHasGamepad changes only as events are drained.
    while (SDL_PollEvent(&sdl)) {
        if (Translate(sdl, event)) return true;
    }
    return false;
}

bool PlatformHasGamepad()
{
    return g_platform.pad != nullptr;
}

bool PlatformRumbleGamepad(float strength, int milliseconds)
{
    if (!g_platform.pad || milliseconds <= 0) return false;
    // Strengths outside 0..1 are clamped before the cast, as they would not fit into 16 bits. 0.5
    // gives 32767, used for both motors.
    const Uint16 level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    return SDL_GameControllerRumble(g_platform.pad, level, level, static_cast<Uint32>(milliseconds)) == 0;
}

void PlatformSleepMilliseconds(int ms)
{
    // A negative wait is taken as none; cast as it is, -1 would become 4294967295 ms, more than 49
    // days.
    SDL_Delay(static_cast<Uint32>(ms < 0 ? 0 : ms));
}
