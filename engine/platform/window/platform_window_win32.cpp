// platform_window_win32.cpp - the window, its messages, display modes and
// the single-instance lock through Win32's wide-character API.
//
// The window procedure turns the messages the engine uses into events on a
// queue that PlatformNextEvent drains after the engine's own posted ones;
// keys arrive with their virtual-key codes already (Shift, Control and Alt
// told left from right, as the key tables want). Positions and sizes given
// here are the client area's, as on Linux: the frame goes around them.
#include "engine/platform/window/platform_window.h"
#include "engine/platform/window/posted_events.h"

#include <windows.h>

#include "engine/platform/system/wide_text.h"
#include <imm.h>
#include <xinput.h>

#include <algorithm>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kWindowClass[] = L"vaduvadoz window";
// Without WS_THICKFRAME and WS_MAXIMIZEBOX the player can move and minimise the window but not
// change its size.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kResizableStyle = kWindowStyle | WS_THICKFRAME | WS_MAXIMIZEBOX;
constexpr DWORD kFullScreenStyle = WS_POPUP;

// The state shared by the functions and the window procedure. The window, the icon and the mutex
// are owned here, null when there is none. Only one event queue is kept, so key, pointer and
// controller events reach the engine in the order they were noticed.
struct WindowPlatformState {
    bool videoStarted = false;
    HWND window = nullptr;
    HANDLE instanceMutex = nullptr;
    HICON icon = nullptr;
    HIMC inputContext = nullptr;   // kept while the text-input method is switched off
    bool cursorShown = true;
    bool fullScreen = false;
    bool resizable = false;
    std::deque<PlatformEvent> windowEvents;
    // The game controller: XInput's first, read on each look at the queue
    // (every few milliseconds; a missing one once a second, as XInput's
    // look for a controller is slow).
    bool padConnected = false;
    // The state at the last look; PollGamepad compares the new one with it and reports only what
    // differs.
    XINPUT_GAMEPAD pad{};
    ULONGLONG padLook = 0;
    // The tick at which the motors are to be stopped, or 0 when no rumble is running.
    ULONGLONG rumbleUntil = 0;
};

WindowPlatformState g_platform;

// Shift, Control and Alt come as one code each; the key tables use the
// left and right ones.
int VirtualKeyOf(WPARAM key, LPARAM flags)
{
    // Bit 24 marks the extended keys, among them the right Control and the right Alt.
    const bool extended = (flags >> 24) & 1;
    switch (key) {
    case VK_SHIFT: {
        // The right Shift does not carry the extended bit, so the two are told apart by the scan
        // code in bits 16 to 23, which Windows maps to the left or right key.
        const UINT scan = (flags >> 16) & 0xFF;
        return static_cast<int>(MapVirtualKeyW(scan, MAPVK_VSC_TO_VK_EX)) == VK_RSHIFT ? VK_RSHIFT : VK_LSHIFT;
    }
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return static_cast<int>(key);
    }
}

// The braces fill the event's first four members in their declared order, so a change of that
// order in PlatformEvent must be followed here. The button and axis fields come later and have
// helpers of their own below.
void Push(PlatformEventType type, int key = 0, int x = 0, int y = 0)
{
    g_platform.windowEvents.push_back(PlatformEvent{type, key, x, y});
}

void PushButton(PlatformEventType type, int button, int x = 0, int y = 0)
{
    PlatformEvent event{type, 0, x, y};
    event.button = button;
    g_platform.windowEvents.push_back(event);
}

void PushAxis(int axis, int value)
{
    PlatformEvent event{PlatformEventType::PadAxis};
    event.axis = axis;
    event.value = value;
    g_platform.windowEvents.push_back(event);
}

// Windows calls this from DispatchMessageW, but also directly from within calls such as
// CreateWindowExW and SetWindowPos. Events can therefore join the queue outside PlatformNextEvent,
// and the first messages arrive before g_platform.window is set, which is why the handle passed in
// is used. Messages that end in break get the system's default handling.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_CLOSE:
        // Returning without the default handling keeps the window open; the engine decides whether
        // it is destroyed.
        Push(PlatformEventType::Close);
        return 0;
    // Sent when activation passes between programs, not between windows of the same one.
    case WM_ACTIVATEAPP:
        Push(w ? PlatformEventType::Activate : PlatformEventType::Deactivate);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // The empty pair marks the window's area as painted. Without it Windows would go on
        // sending WM_PAINT.
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        Push(PlatformEventType::Expose);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;   // the device paints every pixel
    case WM_DISPLAYCHANGE:
        Push(PlatformEventType::DisplayChange);
        return 0;
    case WM_MOVE:
        // The halves are signed: on a monitor to the left of the main one a place can be negative,
        // and 0xFFF6 must be read as -10, not 65526. Pointer places need the same, since a
        // captured mouse can be left of or above the client area.
        Push(PlatformEventType::Moved, 0, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        return 0;
    case WM_SIZE:
        // Sizes are never negative, so these halves stay unsigned. Minimising the window arrives
        // here as 0 by 0.
        Push(PlatformEventType::Resized, 0, LOWORD(l), HIWORD(l));
        return 0;
    case WM_MOUSEMOVE: {
        // The leave is reported once asked for, after each entry.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        Push(PlatformEventType::PointerMove, 0, static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        return 0;
    }
    case WM_MOUSELEAVE:
        Push(PlatformEventType::PointerLeave);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        SetCapture(window);   // the release is seen even outside the window
        PushButton(PlatformEventType::PointerDown,
                   message == WM_LBUTTONDOWN ? kPointerLeft : message == WM_MBUTTONDOWN ? kPointerMiddle : kPointerRight,
                   static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        // On a release, w names the buttons still held. With left and right down, lifting the left
        // keeps the capture, so the release of the right is seen outside the window too.
        if (!(w & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON))) ReleaseCapture();
        PushButton(PlatformEventType::PointerUp,
                   message == WM_LBUTTONUP ? kPointerLeft : message == WM_MBUTTONUP ? kPointerMiddle : kPointerRight,
                   static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
        return 0;
    case WM_SETCURSOR:
        // Windows asks again as the mouse moves, and the default answer would bring back the
        // class's arrow. Only the client area is answered, so the frame keeps its own cursors.
        if (LOWORD(l) == HTCLIENT && !g_platform.cursorShown) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt is down. The break leads to the default handling, which turns the
        // key into WM_CLOSE and so into a Close event. Other system keys, such as F10 or Alt with
        // a letter, go on as ordinary keys.
        if (w == VK_F4 && (l & (1 << 29))) break;   // Alt+F4 closes, as everywhere
        [[fallthrough]];
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down before this message.
        if (!(l & (1 << 30))) Push(PlatformEventType::KeyDown, VirtualKeyOf(w, l));   // not a repeat
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        Push(PlatformEventType::KeyUp, VirtualKeyOf(w, l));
        return 0;
    case WM_SYSCHAR:
        return 0;   // no menu beep for Alt and F10
    default:
        break;
    }
    return DefWindowProcW(window, message, w, l);
}

void ToDisplayMode(const DEVMODEW& devmode, PlatformDisplayMode& mode)
{
    mode.width = static_cast<int>(devmode.dmPelsWidth);
    mode.height = static_cast<int>(devmode.dmPelsHeight);
    mode.bitsPerPixel = devmode.dmBitsPerPel > 0 ? static_cast<int>(devmode.dmBitsPerPel) : 32;
    // Windows uses 0 and 1 for the hardware's default rate; both are reported as 0, meaning
    // unknown.
    mode.refreshRate = devmode.dmDisplayFrequency > 1 ? static_cast<int>(devmode.dmDisplayFrequency) : 0;
}

// The outer rectangle whose client area is (x, y, width, height).
RECT FrameAround(int x, int y, int width, int height, DWORD style)
{
    // The rectangle starts as the client area, and the call pushes its edges outward by the frame
    // of the given style. Its width and height are then the outer ones CreateWindowExW and
    // SetWindowPos expect.
    RECT r{x, y, x + width, y + height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return r;
}

// Turns XInput's state, which has no events, into events by comparing it with the last look.
// PlatformNextEvent calls it only when the window's queue is empty.
void PollGamepad()
{
    const ULONGLONG now = GetTickCount64();
    // Placed before the time check below, so that a rumble's end does not wait for the next look
    // at the controller.
    if (g_platform.rumbleUntil && now >= g_platform.rumbleUntil) {
        XINPUT_VIBRATION still{0, 0};
        XInputSetState(0, &still);
        g_platform.rumbleUntil = 0;
    }
    // With a controller, a look 5 ms after the last one is skipped and one after 8 ms is made;
    // without one, the wait is 1000 ms.
    if (now - g_platform.padLook < (g_platform.padConnected ? 8u : 1000u)) return;
    g_platform.padLook = now;
    XINPUT_STATE state{};
    if (XInputGetState(0, &state) != ERROR_SUCCESS) {
        // Reported once, on the change from connected to missing. Since the remembered state is
        // cleared as well, buttons already held when a controller comes back are reported as fresh
        // presses.
        if (g_platform.padConnected) Push(PlatformEventType::PadRemoved);
        g_platform.padConnected = false;
        g_platform.pad = XINPUT_GAMEPAD{};
        return;
    }
    g_platform.padConnected = true;
    static constexpr struct {
        WORD mask;
        int button;
    } kButtons[] = {{XINPUT_GAMEPAD_A, kPadButtonA},           {XINPUT_GAMEPAD_B, kPadButtonB},
                    {XINPUT_GAMEPAD_X, kPadButtonX},           {XINPUT_GAMEPAD_Y, kPadButtonY},
                    {XINPUT_GAMEPAD_BACK, kPadButtonBack},     {XINPUT_GAMEPAD_START, kPadButtonStart},
                    {XINPUT_GAMEPAD_DPAD_UP, kPadButtonDpadUp}, {XINPUT_GAMEPAD_DPAD_DOWN, kPadButtonDpadDown},
                    {XINPUT_GAMEPAD_DPAD_LEFT, kPadButtonDpadLeft}, {XINPUT_GAMEPAD_DPAD_RIGHT, kPadButtonDpadRight}};
    const XINPUT_GAMEPAD& now_ = state.Gamepad;
    for (const auto& b : kButtons) {
        // Only a change gives an event: A held over ten looks is one PadButtonDown, and its
        // release one PadButtonUp.
        const bool down = now_.wButtons & b.mask, was = g_platform.pad.wButtons & b.mask;
        if (down != was) PushButton(down ? PlatformEventType::PadButtonDown : PlatformEventType::PadButtonUp, b.button);
    }
    // XInput's y runs up, SDL's (and the engine's) down.
    if (now_.sThumbLX != g_platform.pad.sThumbLX) PushAxis(kPadAxisLeftX, now_.sThumbLX);
    if (now_.sThumbLY != g_platform.pad.sThumbLY) {
        // Negated as an int, since the lowest value has no positive partner in 16 bits: -32768
        // becomes 32768 and is clamped to 32767.
        PushAxis(kPadAxisLeftY, std::clamp(-static_cast<int>(now_.sThumbLY), -32768, 32767));
    }
    // Last, because the comparisons above need the old state.
    g_platform.pad = now_;
}

}  // namespace

// Registers the window class that PlatformCreateWindow needs. A second call succeeds without doing
// anything, and a class already registered is taken as it is.
bool PlatformVideoStart(std::string& error)
{
    if (g_platform.videoStarted) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProcedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(101));   // the program's icon resource
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = "RegisterClassEx failed (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    g_platform.videoStarted = true;
    return true;
}

// The window goes first, as Windows refuses to unregister a class that still has one. The queue is
// cleared after that, because destroying the window can itself push events. The instance lock is
// not touched here; it has its own release.
void PlatformVideoStop()
{
    PlatformDestroyWindow();
    if (g_platform.videoStarted) UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    g_platform.videoStarted = false;
    g_platform.windowEvents.clear();
    PlatformClearPostedEvents();
}

bool PlatformDesktopMode(PlatformDisplayMode& mode)
{
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    if (!g_platform.videoStarted || !EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &devmode)) return false;
    ToDisplayMode(devmode, mode);
    return true;
}

// Windows offers no count, so indexes are tried from 0 until one is refused; that first refused
// index is the number of modes.
int PlatformDisplayModeCount()
{
    if (!g_platform.videoStarted) return 0;
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    int count = 0;
    while (EnumDisplaySettingsW(nullptr, static_cast<DWORD>(count), &devmode)) ++count;
    return count;
}

bool PlatformGetDisplayMode(int index, PlatformDisplayMode& mode)
{
    DEVMODEW devmode{};
    devmode.dmSize = sizeof devmode;
    // The test for a negative index is needed because of the cast: -1 would become
    // ENUM_CURRENT_SETTINGS and succeed with the present mode instead of failing.
    if (!g_platform.videoStarted || index < 0 || !EnumDisplaySettingsW(nullptr, static_cast<DWORD>(index), &devmode)) {
        return false;
    }
    ToDisplayMode(devmode, mode);
    return true;
}

bool PlatformAcquireInstance(const std::string& name)
{
    // A lock already held is given up first. Otherwise asking again for the same name would find
    // this process's own mutex and report another instance.
    PlatformReleaseInstance();
    // A named mutex of the user's session: the system drops it with the process.
    const std::wstring key = L"Local\\vaduvadoz-instance:" + Wide(name);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, key.c_str());
    if (!mutex) return true;   // nothing to compare with: let it run
    // CreateMutexW succeeds for an existing name too, and only the last error tells the
    // difference, so no other call may come between. The handle is then closed, or it would keep
    // the name alive after the other process has ended.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    g_platform.instanceMutex = mutex;
    return true;
}

// A mutex belongs to the thread that took it, so this should run on the thread that called
// PlatformAcquireInstance. Without a lock it does nothing.
void PlatformReleaseInstance()
{
    if (g_platform.instanceMutex) {
        ReleaseMutex(g_platform.instanceMutex);
        CloseHandle(g_platform.instanceMutex);
    }
    g_platform.instanceMutex = nullptr;
}

bool PlatformCreateWindow(const std::string& title, int x, int y, int width, int height, bool fullScreen,
                          bool resizable, std::string& error)
{
    if (!g_platform.videoStarted) {
        error = "the video system is not started";
        return false;
    }
    // Remembered for PlatformSetFullScreen, which has to choose the same frame when full screen is
    // left.
    g_platform.resizable = resizable;
    const DWORD style = resizable ? kResizableStyle : kWindowStyle;
    const RECT r = FrameAround(x, y, width, height, style);
    // The style has no WS_VISIBLE, so the window stays hidden until PlatformShowWindow.
    g_platform.window = CreateWindowExW(0, kWindowClass, Wide(title).c_str(), style, r.left, r.top, r.right - r.left,
                                        r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!g_platform.window) {
        error = "CreateWindowEx failed (" + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Done after creation because the monitor to cover is the one the framed window was placed on.
    if (fullScreen) PlatformSetFullScreen(true);
    return true;
}

void PlatformDestroyWindow()
{
    if (!g_platform.window) return;
    DestroyWindow(g_platform.window);
    g_platform.window = nullptr;
    // The icon goes after the window that was showing it.
    if (g_platform.icon) DestroyIcon(g_platform.icon);
    g_platform.icon = nullptr;
}

bool PlatformHasWindow()
{
    return g_platform.window != nullptr;
}

void* PlatformNativeWindow()
{
    return g_platform.window;
}

void PlatformSetWindowTitle(const std::string& title)
{
    if (g_platform.window) SetWindowTextW(g_platform.window, Wide(title).c_str());
}

// Builds an icon from rows of 32-bit ARGB pixels, top row first and without padding. The caller's
// array is copied, so it is needed only during the call. If any step fails, the icon set before
// stays in use.
void PlatformSetWindowIcon(const uint32_t* argb, int width, int height)
{
    if (!g_platform.window || !argb || width <= 0 || height <= 0) return;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;   // top row first
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour) return;
    // Rows of 32-bit pixels need no padding, so one copy is enough: 32 by 32 pixels are 4096
    // bytes.
    std::memcpy(bits, argb, static_cast<size_t>(width) * height * 4);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of both bitmaps, so these are deleted whether or not
    // it succeeded.
    DeleteObject(colour);
    DeleteObject(mask);
    if (!icon) return;
    SendMessageW(g_platform.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(g_platform.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // The old icon is destroyed only once the window has the new one for both sizes.
    if (g_platform.icon) DestroyIcon(g_platform.icon);
    g_platform.icon = icon;
}

void PlatformSetWindowGeometry(int x, int y, int width, int height)
{
    if (!g_platform.window) return;
    // The style is read from the window itself, so the frame added matches the one it has now. In
    // full screen there is no frame and the rectangle is used as given.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(g_platform.window, GWL_STYLE));
    const RECT r = g_platform.fullScreen ? RECT{x, y, x + width, y + height} : FrameAround(x, y, width, height, style);
    SetWindowPos(g_platform.window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlatformGetClientSize(int& width, int& height)
{
    width = height = 0;
    RECT r;
    if (!g_platform.window || !GetClientRect(g_platform.window, &r)) return;
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void PlatformGetDrawableSize(int& width, int& height)
{
    // Sizes here are already real pixels, so the two are the same.
    PlatformGetClientSize(width, height);
}

bool PlatformPointerIsTouch()
{
    return false;   // a Windows desktop has its keyboard
}

bool PlatformClientWorkArea(int& x, int& y, int& width, int& height)
{
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return false;
    // Around an empty area the frame's left and top come out negative, so subtracting them moves
    // the client area inward. With a frame of (-8, -31, 8, 8) and a work area of 1920 by 1040 at
    // (0, 0), the result is 1904 by 1001 at (8, 31).
    RECT frame{0, 0, 0, 0};   // the resizable window's frame around an empty client area
    AdjustWindowRectEx(&frame, kResizableStyle, FALSE, 0);
    x = work.left - frame.left;
    y = work.top - frame.top;
    width = (work.right - work.left) - (frame.right - frame.left);
    height = (work.bottom - work.top) - (frame.bottom - frame.top);
    return width > 0 && height > 0;
}

bool PlatformIsPlaceOnDisplay(int x, int y, int width, int height)
{
    const RECT place{x, y, x + width, y + height};
    // With this flag the answer is null when the place touches no monitor; any overlap at all is
    // enough.
    return MonitorFromRect(&place, MONITOR_DEFAULTTONULL) != nullptr;
}

void PlatformGetWindowPosition(int& x, int& y)
{
    x = y = 0;
    // The client area's corner, not the frame's, so the result can be handed back to
    // PlatformSetWindowGeometry and the window stays where it is.
    POINT origin{0, 0};
    if (!g_platform.window || !ClientToScreen(g_platform.window, &origin)) return;
    x = origin.x;
    y = origin.y;
}

// Full screen is a frameless window over the whole monitor the window is on:
// the desktop's mode is kept, so nothing is left changed if the program dies.
// Leaving it, the window gets its frame back; the engine puts it in place.
bool PlatformSetFullScreen(bool fullScreen)
{
    if (!g_platform.window) return false;
    g_platform.fullScreen = fullScreen;
    const DWORD style = fullScreen ? kFullScreenStyle : g_platform.resizable ? kResizableStyle : kWindowStyle;
    // This replaces the whole style, so WS_VISIBLE has to be carried over for a window that is
    // already shown.
    SetWindowLongPtrW(g_platform.window, GWL_STYLE,
                      static_cast<LONG_PTR>(style | (IsWindowVisible(g_platform.window) ? WS_VISIBLE : 0)));
    if (fullScreen) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(g_platform.window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& m = monitor.rcMonitor;
        // SWP_FRAMECHANGED makes Windows apply the new style's frame, which writing the style
        // alone does not do.
        SetWindowPos(g_platform.window, HWND_TOPMOST, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_FRAMECHANGED | SWP_NOACTIVATE);
    } else {
        // The zeros are ignored because of the no-move and no-size flags: the call only ends the
        // topmost state and brings the frame back.
        SetWindowPos(g_platform.window, HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOACTIVATE);
    }
    return true;
}

void PlatformShowWindow()
{
    if (!g_platform.window) return;
    ShowWindow(g_platform.window, SW_SHOW);
    // Sends a pending WM_PAINT at once, so its Expose is already queued when this returns.
    UpdateWindow(g_platform.window);
}

void PlatformRaiseWindow()
{
    if (!g_platform.window) return;
    SetForegroundWindow(g_platform.window);
    SetFocus(g_platform.window);
}

void PlatformShowCursor(bool show)
{
    // Kept for WM_SETCURSOR, which repeats the choice as the mouse moves; the calls below change
    // the cursor at once, without waiting for a move.
    g_platform.cursorShown = show;
    if (!show) SetCursor(nullptr);
    else SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)));
}

void PlatformEnableScreenSaver(bool enable)
{
    // ES_CONTINUOUS makes the setting last until the next call, and alone it clears the earlier
    // requests. The state belongs to the calling thread, so both calls should come from the same
    // one.
    SetThreadExecutionState(enable ? ES_CONTINUOUS : ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
}

void PlatformEnableTextInput(bool enable)
{
    if (!g_platform.window) return;
    if (enable) {
        if (g_platform.inputContext) ImmAssociateContext(g_platform.window, g_platform.inputContext);
        g_platform.inputContext = nullptr;
    } else if (!g_platform.inputContext) {
        g_platform.inputContext = ImmAssociateContext(g_platform.window, nullptr);
    }
}

bool PlatformNextEvent(PlatformEvent& event)
{
    if (TakePostedEvent(event)) return true;
    if (!g_platform.videoStarted) return false;
    if (g_platform.windowEvents.empty()) PollGamepad();
    MSG message;
    // Messages are dispatched one at a time until one yields an event. A single message may push
    // several; the rest wait in the queue for the next calls, before any new message is taken.
    while (g_platform.windowEvents.empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            Push(PlatformEventType::Close);
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (g_platform.windowEvents.empty()) return false;
    event = g_platform.windowEvents.front();
    g_platform.windowEvents.pop_front();
    return true;
}

bool PlatformHasGamepad()
{
    return g_platform.padConnected;
}

bool PlatformRumbleGamepad(float strength, int milliseconds)
{
    if (!g_platform.padConnected || milliseconds <= 0) return false;
    const WORD level = static_cast<WORD>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    XINPUT_VIBRATION vibration{level, level};
    if (XInputSetState(0, &vibration) != ERROR_SUCCESS) return false;
    // XInput has no duration, so the end is noted here and PollGamepad stops the motors. A new
    // rumble replaces both the strength and the end of the one before.
    g_platform.rumbleUntil = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    return true;
}

void PlatformSleepMilliseconds(int ms)
{
    // A negative wait is taken as none; cast as it is, -1 would be INFINITE and the thread would
    // never wake.
    Sleep(static_cast<DWORD>(ms < 0 ? 0 : ms));
}
