// window.cpp - window settings, window creation and the window procedure.
//
// The settings survive the start-up's reset of the window state; the window
// state (the window, the desktop read at start-up, the keys seen down) is
// rebuilt at every start. The window procedure is HandleWindowEvent: the pump
// hands it each event, in order.
#include "engine/app/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/app/graphics_stack.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/time_random.h"
#include "engine/input/devices.h"
#include "engine/platform/system/plain_file.h"

namespace {

constexpr const char* kDefaultClassName = "D123987X";
constexpr const char* kDefaultTitle = "DiZir";

// Holds its own copy of the pixels, so the array given to RegisterIconResource need not outlive
// that call.
struct IconPicture {
    std::vector<uint32_t> argb;
    int width = 0;
    int height = 0;
};

// The screen size, mode, scale and clear colour are in engine/core/screen.h.
struct WindowSettings {
    std::string title;
    std::string className;
    int iconId = 0;
    bool restyleDone = false;
    bool freeSize = false;
    bool placed = false;          // placement holds where the window opens
    WindowPlacement placement{};
    std::vector<double> scaleChoices;   // a free-size window's sizes to fit the desktop, smallest first
};

struct WindowState {
    bool created = false;
    bool active = false;
    bool destroyed = false;
    bool closeRequested = false;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int desktopBits = 32;
    bool modeChanging = false;
    bool placed = false;          // placement holds the window's last place as a window
    WindowPlacement placement{};
    // Where the window was last put, and where the system then said it was:
    // its places are kept as that one moved by as much as the system's,
    // since a window manager may tell the frame's place or the client
    // area's (and put the window where it is asked by either).
    WindowPlacement asked{};
    int toldX = 0, toldY = 0;
    bool told = false;            // toldX, toldY hold the first place told after the window was put
};

struct WindowModule {
    WindowSettings settings;
    WindowState state;
    std::map<int, IconPicture> icons;
    void (*repaint)() = nullptr;
    bool instanceClaimed = false;   // the one-copy lock is held (ClaimSingleInstance or the window's start)
};

// Built on first use, so settings can be stored before the window or the engine exists.
WindowModule& TheWindow()
{
    static WindowModule module;
    return module;
}

// Runs when an icon is registered, when an id is chosen and when the window is created, so those
// steps may come in different orders. An id without a registered picture leaves the window's icon
// alone.
void ApplyIcon()
{
    const int id = TheWindow().settings.iconId ? TheWindow().settings.iconId : 32512;
    const auto found = TheWindow().icons.find(id);
    if (found == TheWindow().icons.end()) return;
    PlatformSetWindowIcon(found->second.argb.data(), found->second.width, found->second.height);
}

// The place of a window at its wanted size, centred on the desktop read at
// start-up; or, given scale choices, at the largest that fits the work area,
// centred in it.
WindowPlacement CentredPlacement()
{
    const WindowState& state = TheWindow().state;
    WindowPlacement p{0, 0, 0, 0};
    GetWantedClientSize(p.width, p.height);
    const std::vector<double>& scales = TheWindow().settings.scaleChoices;
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    if (TheWindow().settings.freeSize && !scales.empty() && PlatformClientWorkArea(areaX, areaY, areaWidth, areaHeight)) {
        int width, height, bits, rate;
        GetScreenSettings(width, height, bits, rate);
        for (const double scale : scales) {
            const int w = static_cast<int>(width * scale + 0.5), h = static_cast<int>(height * scale + 0.5);
            if (scale != scales.front() && (w > areaWidth || h > areaHeight)) break;
            p.width = w, p.height = h;
        }
        p.x = areaX + std::max((areaWidth - p.width) / 2, 0);
        p.y = areaY + std::max((areaHeight - p.height) / 2, 0);
        return p;
    }
    if (state.desktopWidth > 0) p.x = std::max((state.desktopWidth - p.width) / 2, 0);
    if (state.desktopHeight > 0) p.y = std::max((state.desktopHeight - p.height) / 2, 0);
    return p;
}

// Where the window goes as a window: a free-size window where it was last
// (or where the settings put it: centred at that size when the place is on
// no display), any other at its wanted size, centred.
WindowPlacement WindowedPlacement()
{
    const WindowSettings& s = TheWindow().settings;
    const WindowState& state = TheWindow().state;
    // The last place seen in this run wins over the one from the settings. CreateMainWindow clears
    // the state, so a new window starts from the settings again.
    if (s.freeSize && state.placed) return state.placement;
    if (!s.freeSize || !s.placed) return CentredPlacement();
    if (PlatformIsPlaceOnDisplay(s.placement.x, s.placement.y, s.placement.width, s.placement.height)) return s.placement;
    // A place on no display (a screen since removed): the size kept, centred.
    WindowPlacement p = s.placement;
    if (state.desktopWidth > 0) p.x = std::max((state.desktopWidth - p.width) / 2, 0);
    if (state.desktopHeight > 0) p.y = std::max((state.desktopHeight - p.height) / 2, 0);
    return p;
}

// Window mode: the window where WindowedPlacement says. Full screen: a
// borderless window over the display at the desktop's own mode.
// The window is put at `p`: the next place the system tells is taken as that one.
void PutWindow(const WindowPlacement& p)
{
    WindowState& state = TheWindow().state;
    PlatformSetWindowGeometry(p.x, p.y, p.width, p.height);
    state.asked = p;
    state.told = false;
}

// A place the system tells, as the place to put the window at to have it there again.
void KeepPlace(int x, int y)
{
    WindowState& state = TheWindow().state;
    if (!state.told) {
        state.toldX = x, state.toldY = y, state.told = true;
    }
    state.placement.x = state.asked.x + (x - state.toldX);
    state.placement.y = state.asked.y + (y - state.toldY);
}

void Restyle()
{
    if (!PlatformHasWindow()) return;
    if (IsWindowModeOn()) {
        WriteLog("ウインドウスタイルをウインドウモード用に変更します... ");
        PlatformSetFullScreen(false);
        PutWindow(WindowedPlacement());
        PlatformShowCursor(true);
    } else {
        WriteLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
        PlatformSetFullScreen(true);
        PlatformShowCursor(false);
    }
    WriteLog("完了\n");
}

// Keeps the client area at exactly its wanted size (a free-size window
// keeps the size it is given).
void FitWindow()
{
    if (TheWindow().settings.freeSize) {
        // A free-size window is only marked as done: restyling it here would move it back to its
        // stored place.
        if (IsWindowModeOn() && !TheWindow().settings.restyleDone) TheWindow().settings.restyleDone = true;
        return;
    }
    int wantedWidth, wantedHeight, width, height;
    GetWantedClientSize(wantedWidth, wantedHeight);
    PlatformGetClientSize(width, height);
    // Resized events lead back here, so the geometry is set only when the size differs; a window
    // that already fits causes no further resize.
    if (width != wantedWidth || height != wantedHeight) {
        int x, y;
        PlatformGetWindowPosition(x, y);
        PlatformSetWindowGeometry(x, y, wantedWidth, wantedHeight);
    }
    if (IsWindowModeOn() && !TheWindow().settings.restyleDone) {
        TheWindow().settings.restyleDone = true;
        Restyle();
    }
}

// The quit request makes PumpMessages return -1. The posted Quit event stays in the queue, where
// the pump can still find it once the window is gone.
void OnDestroy()
{
    WriteLog("ウインドウが破棄されようとしています\n");
    TheWindow().state.destroyed = true;
    PlatformPostEvent(PlatformEvent{PlatformEventType::Quit, 0, 0, 0});
    RequestQuit();
    WriteLog("ソフトを終了する準備が整いました\n");
}

void DestroyWindowNow()
{
    // The window may already have been destroyed by a Close event when the shutdown comes through
    // CloseMainWindow.
    if (!PlatformHasWindow()) return;
    PlatformDestroyWindow();
    TheWindow().state.created = false;
    OnDestroy();
}

// A desktop the window can no longer follow (a depth of 24 or 8 bits, or a
// smaller screen) closes the program in order.
void OnDisplayChange()
{
    WindowState& state = TheWindow().state;
    PlatformDisplayMode now{};
    if (!IsWindowModeOn() || state.modeChanging || !PlatformDesktopMode(now)) return;
    // The comparison is with the desktop read at window creation, not with the previous change.
    // From 1920x1080, a switch to 1280x720 ends the program, while 2560x1440 at 32 bits does not.
    // A desktop that had 8 bits from the start counts as unchanged and is accepted.
    const bool changed = now.width != state.desktopWidth || now.height != state.desktopHeight ||
                         now.bitsPerPixel != state.desktopBits;
    const bool unusable = now.bitsPerPixel == 24 || now.bitsPerPixel == 8 || now.width < state.desktopWidth ||
                          now.height < state.desktopHeight;
    if (changed && unusable && !state.closeRequested) {
        WriteLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
        WriteLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
        state.closeRequested = true;
        // Posting the event, rather than destroying the window here, sends this ending through the
        // same path in HandleWindowEvent as an ordinary close.
        PlatformPostEvent(PlatformEvent{PlatformEventType::Close, 0, 0, 0});
    }
}

}  // namespace

// ---- Settings -----------------------------------------------------------------

int SetScreenMode(int width, int height, int colourBits, int refreshRate)
{
    if (width <= 0 || height <= 0) return -1;
    if (colourBits != 8 && colourBits != 16 && colourBits != 32) return -1;
    // ChangeScreenMode drops a request made while the engine is neither starting nor running, so
    // the mode is stored directly for the coming start.
    if (!IsEngineInitialized() && !IsEngineStarting()) {
        StoreScreenMode(width, height, colourBits, refreshRate);
        return 0;
    }
    int beforeWidth, beforeHeight, beforeBits, beforeRate;
    GetScreenSettings(beforeWidth, beforeHeight, beforeBits, beforeRate);
    ChangeScreenMode(width, height, colourBits, 0, refreshRate);
    if (PlatformHasWindow()) Restyle();
    int w, h, bits, rate;
    GetScreenSettings(w, h, bits, rate);
    // ChangeScreenMode returns 0 after a fallback as well, so success is judged by the settings
    // now in force.
    if (w == width && h == height && bits == colourBits && rate == refreshRate) return 0;
    const bool changed = w != beforeWidth || h != beforeHeight || bits != beforeBits || rate != beforeRate;
    // Asking for 1024x768 from 800x600x32 gives -1 if the old mode came back and -2 if only
    // 640x480x16 started. If that fallback was already the mode before the call, nothing changed
    // and the result is -1.
    return changed && w == 640 && h == 480 && bits == 16 && rate == 0 ? -2 : -1;
}

int SetWindowScale(double scale)
{
    if (scale == GetWindowScale()) return 0;
    StoreWindowScale(scale);
    // In full screen the scale is only stored, and the window keeps covering the display.
    if (PlatformHasWindow() && IsWindowModeOn()) Restyle();
    return 0;
}

int ChangeWindowMode(int windowMode)
{
    WriteLog("ChangeWindowMode実行 \n");
    const bool flag = windowMode != 0;
    if (flag == IsWindowModeOn()) return 0;
    // The change of mode does its own restyle below, so FitWindow must not add another one later.
    TheWindow().settings.restyleDone = true;
    StoreWindowMode(flag);
    WriteLog(flag ? "ウインドウモードフラグが立てられました\n" : "ウインドウモードフラグが倒されました\n");
    // Without a window the stored mode is enough: CreateMainWindow reads it when it opens one.
    if (!PlatformHasWindow()) return 0;
    TheWindow().state.modeChanging = true;
    Restyle();
    TheWindow().state.modeChanging = false;
    return 0;
}

int SetWindowTitle(const char* title)
{
    if (!title) return 0;
    // Keeps at most 255 bytes and reads no further than that. A title set before the window exists
    // is used when it opens, and also serves as the class name if none was given.
    TheWindow().settings.title.assign(title, strnlen(title, 255));
    PlatformSetWindowTitle(ShiftJisToUtf8(TheWindow().settings.title.c_str()));
    return 0;
}

int SetWindowIconId(int id)
{
    TheWindow().settings.iconId = id;
    ApplyIcon();
    return 0;
}

void SetWindowFreeSize(bool free)
{
    TheWindow().settings.freeSize = free;
}

void SetDrawnPixels(DrawnPixels pixels)
{
    StoreDrawnPixels(pixels);
}

void SetWindowScaleChoices(const std::vector<double>& scales)
{
    TheWindow().settings.scaleChoices = scales;
    std::sort(TheWindow().settings.scaleChoices.begin(), TheWindow().settings.scaleChoices.end());
}

void SetWindowPlacement(const WindowPlacement& placement)
{
    WindowSettings& s = TheWindow().settings;
    // A width or height of 0 or less turns the stored place off, and WindowedPlacement centres the
    // window instead. The place matters only for a free-size window.
    s.placed = placement.width > 0 && placement.height > 0;
    s.placement = placement;
}

// False, with the argument untouched, until a move or resize in window mode has been handled since
// the window was created.
bool GetWindowPlacement(WindowPlacement& placement)
{
    const WindowState& state = TheWindow().state;
    if (!state.placed) return false;
    placement = state.placement;
    return true;
}

// The rectangle is in drawable pixels, which on a high-DPI display are not the window's units.
PictureRect GetPictureRect()
{
    int width, height, bits, rate, drawableWidth, drawableHeight;
    GetScreenSettings(width, height, bits, rate);
    PlatformGetDrawableSize(drawableWidth, drawableHeight);
    return FitPicture(width, height, drawableWidth, drawableHeight);
}
void RegisterIconResource(int id, const uint32_t* argb, int width, int height)
{
    if (!argb || width <= 0 || height <= 0) return;
    IconPicture& icon = TheWindow().icons[id];
    // The cast makes the product a size_t, so large dimensions do not overflow an int. Registering
    // an id again replaces its picture.
    icon.argb.assign(argb, argb + static_cast<size_t>(width) * height);
    icon.width = width;
    icon.height = height;
    // Only the picture of the id in use, with 0 standing for 32512, has to reach the window at
    // once.
    if (id == (TheWindow().settings.iconId ? TheWindow().settings.iconId : 32512)) ApplyIcon();
}

void GetWindowClientSize(int& width, int& height)
{
    PlatformGetClientSize(width, height);
}

// Reports 32 when the depth is unknown, so the start-up's check for 24 bits does not refuse such a
// display.
int GetDesktopColourBits()
{
    PlatformDisplayMode mode{};
    if (PlatformDesktopMode(mode) && mode.bitsPerPixel > 0) return mode.bitsPerPixel;
    return 32;
}

// 0 means that the rate is unknown.
int GetDisplayRefreshRate()
{
    PlatformDisplayMode mode{};
    if (PlatformDesktopMode(mode) && mode.refreshRate > 0) return mode.refreshRate;
    return 0;
}

void ResetWindowSettings()
{
    ResetScreenSettings();
    TheWindow().settings = WindowSettings{};
    TheWindow().state = WindowState{};
    ResetInputDevices();
}

bool IsWindowActive()
{
    return TheWindow().state.active;
}

bool IsPointerTouch()
{
    return PlatformPointerIsTouch();
}

bool IsWindowDestroyed()
{
    return TheWindow().state.destroyed;
}

bool IsWindowCloseRequested()
{
    return TheWindow().state.closeRequested;
}

// The start-up installs the handler only after the graphics run, and the shutdown removes it
// before they stop, so events pumped outside that span do not present. Null means no repaint.
void SetWindowRepaintHandler(void (*repaint)())
{
    TheWindow().repaint = repaint;
}

// ---- The window ---------------------------------------------------------------

int CreateMainWindow()
{
    WindowSettings& s = TheWindow().settings;
    WindowState& state = TheWindow().state;
    state = WindowState{};
    ResetInputDevices();

    WriteLog("ソフトの二重起動検査... ");
    if (!ClaimSingleInstance()) {
        WriteLog("二重起動されています、ソフトを終了します\n");
        RequestQuit();
        return kSecondInstance;
    }
    WriteLog("二重起動はされていませんでした\n");

    WriteLog("ウインドウクラスを登録します... ");
    WriteLog("登録に成功しました\n");
    if (s.title.empty()) s.title = kDefaultTitle;

    PlatformDisplayMode desktop{};
    if (PlatformDesktopMode(desktop)) {
        state.desktopWidth = desktop.width;
        state.desktopHeight = desktop.height;
        state.desktopBits = desktop.bitsPerPixel;
    }
    const bool windowMode = IsWindowModeOn();
    WriteLog(windowMode ? "ウインドウモード起動用のウインドウを作成します\n" : "フルスクリーンモード用のウインドウを作成します\n");
    // A full-screen window opens at its place as a window, where it returns
    // when it leaves full screen.
    const WindowPlacement p = WindowedPlacement();
    std::string error;
    if (!PlatformCreateWindow(ShiftJisToUtf8(s.title.c_str()), p.x, p.y, p.width, p.height, !windowMode, s.freeSize,
                              error)) {
        WriteLog("ウインドウの作成に失敗しました\n");
        WriteLogFormat("(%s)", error.c_str());
        RequestQuit();
        ReleaseSingleInstance();
        return -1;
    }
    WriteLog("ウインドウの作成に成功しました\n");
    state.asked = p;
    state.created = true;
    state.active = true;
    ApplyIcon();
    PlatformShowWindow();

    if (!windowMode) {
        WriteLog("カーソルを不可視にしました\n");
        PlatformShowCursor(false);
    }
    WriteLog("ＩＭＥを無効にしました\n");
    PlatformEnableTextInput(false);
    SetPointerPlaceMapper(WindowToScreenPlace);

    PlatformRaiseWindow();
    const int32_t start = GetNowMilliseconds();
    while (ElapsedMilliseconds(start) < 200) {
        if (ServeMessages() == -1) break;
        PlatformSleepMilliseconds(1);
    }
    // A window manager that frames the window after it was placed can put
    // the frame, not the client area, where the client area was asked for:
    // the window would open lower at every start by its title bar. Placed
    // again now that the frame is known, the client area is where it was.
    if (windowMode && PlatformHasWindow()) {
        int x = 0, y = 0;
        PlatformGetWindowPosition(x, y);
        if (x != p.x || y != p.y) {
            PutWindow(p);
            const int32_t again = GetNowMilliseconds();
            while (ElapsedMilliseconds(again) < 100) {
                if (ServeMessages() == -1) break;
                PlatformSleepMilliseconds(1);
            }
        }
        PlatformGetWindowPosition(x, y);
        KeepPlace(x, y);
        state.placement.width = p.width, state.placement.height = p.height;
        state.placed = true;
    }
    FitWindow();
    return 0;
}

void CloseMainWindow()
{
    PlatformEnableScreenSaver(true);
    PlatformEnableTextInput(true);
    PlatformShowCursor(true);
    if (PlatformHasWindow()) {
        WriteLog("ウインドウを閉じようとしています\n");
        DestroyWindowNow();
    }
    SetPointerPlaceMapper(nullptr);
    ReleaseSingleInstance();
}

bool ClaimSingleInstance()
{
    WindowModule& window = TheWindow();
    if (window.instanceClaimed) return true;
    WindowSettings& s = window.settings;
    if (s.className.empty()) s.className = s.title.empty() ? kDefaultClassName : s.title;
    window.instanceClaimed = PlatformAcquireInstance(ShiftJisToUtf8(s.className.c_str()));
    return window.instanceClaimed;
}

void ReleaseSingleInstance()
{
    PlatformReleaseInstance();
    TheWindow().instanceClaimed = false;
}

bool WindowToScreenPlace(int windowX, int windowY, int& x, int& y)
{
    int width, height, bits, rate, clientWidth, clientHeight, drawableWidth, drawableHeight;
    GetScreenSettings(width, height, bits, rate);
    PlatformGetClientSize(clientWidth, clientHeight);
    PlatformGetDrawableSize(drawableWidth, drawableHeight);
    const PictureRect r = GetPictureRect();
    // Guards the divisions below; a window without area has no place to convert.
    if (r.width <= 0 || r.height <= 0 || clientWidth <= 0 || clientHeight <= 0) return false;
    // Window units to drawable pixels (the same but on a high-DPI display),
    // then the picture's pixels to the screen's.
    const double px = (windowX + 0.5) * drawableWidth / clientWidth - r.left;
    const double py = (windowY + 0.5) * drawableHeight / clientHeight - r.top;
    // A point on the border beside the picture belongs to no screen pixel; x and y are left
    // untouched.
    if (px < 0 || py < 0 || px >= r.width || py >= r.height) return false;
    // The clamp catches rounding that would otherwise reach width itself.
    x = std::min(static_cast<int>(px * width / r.width), width - 1);
    y = std::min(static_cast<int>(py * height / r.height), height - 1);
    return true;
}

void HandleWindowEvent(const PlatformEvent& event)
{
    WindowState& state = TheWindow().state;
    switch (event.type) {
    case PlatformEventType::Close:
        WriteLog("ウインドウを閉じようとしています\n");
        DestroyWindowNow();
        break;
    case PlatformEventType::Quit:
        break;
    case PlatformEventType::Activate:
    case PlatformEventType::Deactivate:
        state.active = event.type == PlatformEventType::Activate;
        if (!state.active) ReleaseAllInput();
        if (state.active && TheWindow().repaint) TheWindow().repaint();
        break;
    case PlatformEventType::Expose:
        if (TheWindow().repaint) TheWindow().repaint();
        break;
    case PlatformEventType::Resized:
        if (IsWindowModeOn() && !state.modeChanging) {
            int x = 0, y = 0;
            PlatformGetWindowPosition(x, y);
            KeepPlace(x, y);
            state.placement.width = event.x;
            state.placement.height = event.y;
            state.placed = true;
        }
        FitWindow();
        break;
    case PlatformEventType::DisplayChange:
        OnDisplayChange();
        break;
    case PlatformEventType::Moved:
        if (IsWindowModeOn() && !state.modeChanging && PlatformHasWindow()) {
            KeepPlace(event.x, event.y);
            PlatformGetClientSize(state.placement.width, state.placement.height);
            state.placed = true;
        }
        break;
    default:   // keys, the pointer and the controller
        HandleInputEvent(event);
        break;
    }
}
