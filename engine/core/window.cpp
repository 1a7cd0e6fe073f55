// window.cpp - window settings, window creation and the window procedure.
//
// The settings survive the start-up's reset of the window state; the window
// state (the window, the desktop read at start-up, the keys seen down) is
// rebuilt at every start. The window procedure is HandleWindowEvent: the pump
// hands it each event, in order.
#include "engine/core/window.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/engine_life.h"
#include "engine/core/log.h"
#include "engine/core/time_random.h"
#include "engine/graphics/graphics_device.h"
#include "engine/input/keyboard.h"
#include "engine/platform/system/plain_file.h"

namespace {

// Keeps the window's settings and live state in one module object, drives the window through the
// Platform calls and reacts to its events. A change of mode or scale is only stored while there is
// no window, and restyles the window when there is one. CreateMainWindow claims the instance,
// creates the window and pumps events briefly; after that HandleWindowEvent keeps the size, focus
// and key tables current. Destruction goes through DestroyWindowNow, which reports the end in
// EngineLife. Input reads keys with GetVirtualKeyState, and ForgetReadKeyPresses must follow
// between frames so that short taps expire.
constexpr const char* kDefaultClassName = "D123987X";
constexpr const char* kDefaultTitle = "DiZir";

struct IconPicture {
    std::vector<uint32_t> argb;
    int width = 0;
    int height = 0;
};

// A zero size, colour depth or icon id, or an empty string, means not chosen: the default is
// filled in where the value is used. A refresh rate of 0 is passed on unchanged.
struct WindowSettings {
    int width = 0;
    int height = 0;
    int colourBits = 0;
    int refreshRate = 0;
    bool windowMode = false;
    double windowScale = 1.0;
    std::string title;
    std::string className;
    int iconId = 0;
    bool restyleDone = false;
    uint8_t background[3] = {0, 0, 0};
};

struct WindowState {
    bool created = false;
    int desktopWidth = 0;
    int desktopHeight = 0;
    int desktopBits = 32;
    // True while ChangeWindowMode restyles the window, so that OnDisplayChange ignores a display
    // change handled during the switch.
    bool modeChanging = false;
    uint8_t virtualKeys[256] = {};
    // Keys that went down since the last pump whose state was read: a tap
    // shorter than a frame (down and up between two reads) still reads as
    // down once. Cleared by the first pump after a read, so that every read of
    // one frame sees the same keys.
    uint8_t pressedSinceRead[256] = {};
    bool pressesRead = false;
};

struct WindowModule {
    WindowSettings settings;
    WindowState state;
    // Held outside settings and state, like repaint, so ResetWindowSettings leaves registered
    // pictures and the handler in place.
    std::map<int, IconPicture> icons;
    void (*repaint)() = nullptr;
};

WindowModule& W()
{
    // Built on first use, so a caller that runs during static initialisation still finds it
    // constructed.
    static WindowModule module;
    return module;
}

int ScreenWidth()
{
    return W().settings.width ? W().settings.width : 640;
}
int ScreenHeight()
{
    return W().settings.height ? W().settings.height : 480;
}

void ApplyIcon()
{
    const int id = W().settings.iconId ? W().settings.iconId : 32512;
    const auto found = W().icons.find(id);
    // An id without a picture leaves the window's icon alone; RegisterIconResource calls here
    // again once the picture for the id in use arrives.
    if (found == W().icons.end()) return;
    PlatformSetWindowIcon(found->second.argb.data(), found->second.width, found->second.height);
}

// Window mode: the client area at its wanted size, centred on the desktop
// read at start-up. Full screen: the screen size at the origin.
void Restyle()
{
    if (!PlatformHasWindow()) return;
    if (W().settings.windowMode) {
        WriteLog("ウインドウスタイルをウインドウモード用に変更します... ");
        PlatformSetFullScreen(false);
        int width, height;
        GetWantedClientSize(width, height);
        // A 640 wide client on a 1920 wide desktop starts at 640. One wider than the desktop would
        // give a negative position, so it starts at 0, as it does when the desktop size is
        // unknown.
        const int x = W().state.desktopWidth > 0 ? std::max((W().state.desktopWidth - width) / 2, 0) : 0;
        const int y = W().state.desktopHeight > 0 ? std::max((W().state.desktopHeight - height) / 2, 0) : 0;
        PlatformSetWindowGeometry(x, y, width, height);
        PlatformShowCursor(true);
    } else {
        WriteLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
        PlatformSetWindowGeometry(0, 0, ScreenWidth(), ScreenHeight());
        PlatformSetFullScreen(true);
        PlatformShowCursor(false);
    }
    WriteLog("完了\n");
}

// Keeps the client area at exactly its wanted size.
void FitWindow()
{
    int wantedWidth, wantedHeight, width, height;
    GetWantedClientSize(wantedWidth, wantedHeight);
    PlatformGetClientSize(width, height);
    // Runs on every Resized event, so the geometry is set only on a difference; an event that
    // reports the wanted size then causes no further resize.
    if (width != wantedWidth || height != wantedHeight) {
        int x, y;
        PlatformGetWindowPosition(x, y);
        PlatformSetWindowGeometry(x, y, wantedWidth, wantedHeight);
    }
    if (W().settings.windowMode && !W().settings.restyleDone) {
        W().settings.restyleDone = true;
        Restyle();
    }
}

void OnDestroy()
{
    EngineLife& life = GetEngineLife();
    WriteLog("ウインドウが破棄されようとしています\n");
    life.windowDestroyed = true;
    // HandleWindowEvent does nothing with Quit; within this module the end of the program is
    // recorded by the two EngineLife flags set around this call.
    PlatformPostEvent(PlatformEvent{PlatformEventType::Quit, 0, 0, 0});
    life.quitRequested = true;
    WriteLog("ソフトを終了する準備が整いました\n");
}

void DestroyWindowNow()
{
    // A Close event may have destroyed the window before CloseMainWindow gets here. Returning
    // early keeps OnDestroy to one run per window.
    if (!PlatformHasWindow()) return;
    PlatformDestroyWindow();
    W().state.created = false;
    OnDestroy();
}

// A desktop the window can no longer follow (a depth of 24 or 8 bits, or a
// smaller screen) closes the program in order.
void OnDisplayChange()
{
    EngineLife& life = GetEngineLife();
    WindowState& state = W().state;
    PlatformDisplayMode now{};
    if (!W().settings.windowMode || state.modeChanging || !PlatformDesktopMode(now)) return;
    const bool changed = now.width != state.desktopWidth || now.height != state.desktopHeight ||
                         now.bitsPerPixel != state.desktopBits;
    // The comparison is with the desktop read at creation: from 1920 x 1080 at 32 bits, a change
    // to 1280 x 720 ends the program, while 2560 x 1440 at 32 bits does not.
    const bool unusable = now.bitsPerPixel == 24 || now.bitsPerPixel == 8 || now.width < state.desktopWidth ||
                          now.height < state.desktopHeight;
    if (changed && unusable && !life.closeRequested) {
        WriteLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
        WriteLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
        // Set before posting so that further display changes do not queue a second Close.
        life.closeRequested = true;
        PlatformPostEvent(PlatformEvent{PlatformEventType::Close, 0, 0, 0});
    }
}

}  // namespace

// ---- Settings -----------------------------------------------------------------

void StoreScreenMode(int width, int height, int colourBits, int refreshRate)
{
    WindowSettings& s = W().settings;
    s.width = width;
    s.height = height;
    s.colourBits = colourBits;
    s.refreshRate = refreshRate;
}

int SetScreenMode(int width, int height, int colourBits, int refreshRate)
{
    if (width <= 0 || height <= 0) return -1;
    if (colourBits != 8 && colourBits != 16 && colourBits != 32) return -1;
    const EngineLife& life = GetEngineLife();
    // Before start-up the mode is only stored, to be read when the window is created. Once
    // starting or running, it has to go through ChangeScreenMode.
    if (!life.initialised && !life.starting) {
        StoreScreenMode(width, height, colourBits, refreshRate);
        return 0;
    }
    int beforeWidth, beforeHeight, beforeBits, beforeRate;
    GetScreenSettings(beforeWidth, beforeHeight, beforeBits, beforeRate);
    ChangeScreenMode(width, height, colourBits, 0, refreshRate);
    if (PlatformHasWindow()) Restyle();
    // Success is judged by the settings now in force, not by what ChangeScreenMode returns.
    int w, h, bits, rate;
    GetScreenSettings(w, h, bits, rate);
    if (w == width && h == height && bits == colourBits && rate == refreshRate) return 0;
    // -2 means the call ended in the default mode instead of the requested one: asking for 800 x
    // 600 from 1024 x 768 and finding 640 x 480, 16 bits, rate 0. If the settings did not move, or
    // were already those defaults, the result is -1.
    const bool changed = w != beforeWidth || h != beforeHeight || bits != beforeBits || rate != beforeRate;
    return changed && w == 640 && h == 480 && bits == 16 && rate == 0 ? -2 : -1;
}

int SetWindowScale(double scale)
{
    if (scale == W().settings.windowScale) return 0;
    W().settings.windowScale = scale > 0 ? scale : 1.0;
    // Full screen does not use the scale, so there it is only stored and takes effect at the next
    // switch to window mode.
    if (PlatformHasWindow() && W().settings.windowMode) Restyle();
    return 0;
}

int ChangeWindowMode(int windowMode)
{
    WriteLog("ChangeWindowMode実行 \n");
    const bool flag = windowMode != 0;
    if (flag == W().settings.windowMode) return 0;
    // Set even when there is no window yet, so that the FitWindow at the end of CreateMainWindow
    // does not restyle a window already created in the right mode.
    W().settings.restyleDone = true;
    W().settings.windowMode = flag;
    WriteLog(flag ? "ウインドウモードフラグが立てられました\n" : "ウインドウモードフラグが倒されました\n");
    if (!PlatformHasWindow()) return 0;
    W().state.modeChanging = true;
    Restyle();
    W().state.modeChanging = false;
    return 0;
}

int SetWindowTitle(const char* title)
{
    if (!title) return 0;
    // Copies at most 255 bytes, counted in the Shift-JIS text and not in characters; strnlen also
    // stops the scan there.
    W().settings.title.assign(title, strnlen(title, 255));
    PlatformSetWindowTitle(ShiftJisToUtf8(W().settings.title.c_str()));
    return 0;
}

int SetWindowIconId(int id)
{
    W().settings.iconId = id;
    ApplyIcon();
    return 0;
}

int SetBackgroundColor(int red, int green, int blue)
{
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    W().settings.background[0] = clamp(red);
    W().settings.background[1] = clamp(green);
    W().settings.background[2] = clamp(blue);
    return 0;
}

uint32_t GetClearColour()
{
    const uint8_t* c = W().settings.background;
    return 0xFF000000u | (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[2];
}

void RegisterIconResource(int id, const uint32_t* argb, int width, int height)
{
    if (!argb || width <= 0 || height <= 0) return;
    IconPicture& icon = W().icons[id];
    // The pixels are copied, so the caller may release its array afterwards. The cast makes the
    // product size_t before multiplying, which keeps it from overflowing int.
    icon.argb.assign(argb, argb + static_cast<size_t>(width) * height);
    icon.width = width;
    icon.height = height;
    // Covers an icon chosen before its picture was registered, with the same fallback id as
    // ApplyIcon.
    if (id == (W().settings.iconId ? W().settings.iconId : 32512)) ApplyIcon();
}

void GetScreenSettings(int& width, int& height, int& colourBits, int& refreshRate)
{
    width = ScreenWidth();
    height = ScreenHeight();
    colourBits = W().settings.colourBits ? W().settings.colourBits : 16;
    refreshRate = W().settings.refreshRate;
}

bool IsWindowModeOn()
{
    return W().settings.windowMode;
}

double GetWindowScale()
{
    return W().settings.windowScale;
}

void GetWantedClientSize(int& width, int& height)
{
    const double scale = W().settings.windowMode ? W().settings.windowScale : 1.0;
    width = static_cast<int>(std::trunc(ScreenWidth() * scale));
    height = static_cast<int>(std::trunc(ScreenHeight() * scale));
}

void GetWindowClientSize(int& width, int& height)
{
    PlatformGetClientSize(width, height);
}

int GetDesktopColourBits()
{
    PlatformDisplayMode mode{};
    // A reported depth of 0 counts as unknown and gives 32, the same as a failed query.
    if (PlatformDesktopMode(mode) && mode.bitsPerPixel > 0) return mode.bitsPerPixel;
    return 32;
}

void ResetWindowSettings()
{
    // Only the records are cleared. A window that exists stays open, and neither its title nor its
    // geometry is touched here.
    W().settings = WindowSettings{};
    W().state = WindowState{};
}

void SetWindowRepaintHandler(void (*repaint)())
{
    W().repaint = repaint;
}

// ---- The window ---------------------------------------------------------------

int CreateMainWindow()
{
    WindowSettings& s = W().settings;
    WindowState& state = W().state;
    state = WindowState{};
    EngineLife& life = GetEngineLife();

    // Must come before the default title is filled in below: with no title the class name has to
    // become kDefaultClassName, not kDefaultTitle. The name also identifies the instance, so
    // programs with different titles do not block each other.
    if (s.className.empty()) s.className = s.title.empty() ? kDefaultClassName : s.title;

    WriteLog("ソフトの二重起動検査... ");
    if (!PlatformAcquireInstance(ShiftJisToUtf8(s.className.c_str()))) {
        WriteLog("二重起動されています、ソフトを終了します\n");
        life.quitRequested = true;
        // The claim was not obtained, so there is nothing to release, unlike in the creation
        // failure below.
        return kSecondInstance;
    }
    WriteLog("二重起動はされていませんでした\n");

    WriteLog("ウインドウクラスを登録します... ");
    WriteLog("登録に成功しました\n");
    if (s.title.empty()) s.title = kDefaultTitle;

    PlatformDisplayMode desktop{};
    if (PlatformDesktopMode(desktop)) {
        // These values stay fixed for the life of the window: Restyle centres on them and
        // OnDisplayChange compares against them.
        state.desktopWidth = desktop.width;
        state.desktopHeight = desktop.height;
        state.desktopBits = desktop.bitsPerPixel;
    }
    int x = 0, y = 0, width, height;
    if (s.windowMode) {
        WriteLog("ウインドウモード起動用のウインドウを作成します\n");
        GetWantedClientSize(width, height);
        if (state.desktopWidth > 0) x = std::max((state.desktopWidth - width) / 2, 0);
        if (state.desktopHeight > 0) y = std::max((state.desktopHeight - height) / 2, 0);
    } else {
        WriteLog("フルスクリーンモード用のウインドウを作成します\n");
        width = ScreenWidth();
        height = ScreenHeight();
    }
    std::string error;
    if (!PlatformCreateWindow(ShiftJisToUtf8(s.title.c_str()), x, y, width, height, !s.windowMode, error)) {
        WriteLog("ウインドウの作成に失敗しました\n");
        WriteLogFormat("(%s)", error.c_str());
        life.quitRequested = true;
        // Gives the claim back, so that a later start is not taken for a second instance.
        PlatformReleaseInstance();
        return -1;
    }
    WriteLog("ウインドウの作成に成功しました\n");
    state.created = true;
    life.windowActive = true;
    ApplyIcon();
    PlatformShowWindow();

    if (!s.windowMode) {
        WriteLog("カーソルを不可視にしました\n");
        PlatformShowCursor(false);
    }
    WriteLog("ＩＭＥを無効にしました\n");
    PlatformEnableTextInput(false);
    SetVirtualKeySource(GetVirtualKeyState);

    PlatformRaiseWindow();
    const int32_t start = GetNowMilliseconds();
    // Handles the events that creation brings about for 200 ms before the size is checked. The
    // sleep keeps the loop from spinning, and -1 from the pump ends the wait early.
    while (ElapsedMilliseconds(start) < 200) {
        if (PumpMessages() == -1) break;
        PlatformSleepMilliseconds(1);
    }
    FitWindow();
    return 0;
}

void CloseMainWindow()
{
    PlatformEnableScreenSaver(true);
    PlatformEnableTextInput(true);
    PlatformShowCursor(true);
    // The window may already be gone after a Close event; the platform settings, key source and
    // instance are still restored in that case.
    if (PlatformHasWindow()) {
        WriteLog("ウインドウを閉じようとしています\n");
        DestroyWindowNow();
    }
    SetVirtualKeySource(nullptr);
    PlatformReleaseInstance();
}

void GetVirtualKeyState(uint8_t vkState[256])
{
    WindowState& state = W().state;
    // A byte is 0x80 for down and 0 for up. A key pressed and released since the last read has 0
    // in virtualKeys but 0x80 in pressedSinceRead, so it reads as down.
    for (int vk = 0; vk < 256; ++vk) vkState[vk] = state.virtualKeys[vk] | state.pressedSinceRead[vk];
    state.pressesRead = true;
}

void ForgetReadKeyPresses()
{
    WindowState& state = W().state;
    // Without a read in between, presses are kept over any number of pumps, so a slow reader does
    // not lose a tap.
    if (!state.pressesRead) return;
    std::memset(state.pressedSinceRead, 0, sizeof state.pressedSinceRead);
    state.pressesRead = false;
}

void HandleWindowEvent(const PlatformEvent& event)
{
    EngineLife& life = GetEngineLife();
    switch (event.type) {
    case PlatformEventType::Close:
        WriteLog("ウインドウを閉じようとしています\n");
        DestroyWindowNow();
        break;
    case PlatformEventType::Quit:
        break;
    case PlatformEventType::Activate:
    case PlatformEventType::Deactivate:
        life.windowActive = event.type == PlatformEventType::Activate;
        // The release of a key held during the switch may go to another window. Without clearing
        // both tables the key would stay down after the return.
        if (!life.windowActive) {
            std::memset(W().state.virtualKeys, 0, sizeof W().state.virtualKeys);
            std::memset(W().state.pressedSinceRead, 0, sizeof W().state.pressedSinceRead);
        }
        if (life.windowActive && W().repaint) W().repaint();
        break;
    case PlatformEventType::Expose:
        if (W().repaint) W().repaint();
        break;
    case PlatformEventType::Resized:
        FitWindow();
        break;
    case PlatformEventType::DisplayChange:
        OnDisplayChange();
        break;
    case PlatformEventType::Moved:
        break;
    case PlatformEventType::KeyDown:
    case PlatformEventType::KeyUp:
        // Keeps the index inside the 256-entry tables; 0 is left out as well.
        if (event.virtualKey > 0 && event.virtualKey < 256) {
            const uint8_t down = event.type == PlatformEventType::KeyDown ? 0x80 : 0;
            W().state.virtualKeys[event.virtualKey] = down;
            // Or-ing, not assigning, lets a KeyUp, which adds 0, leave the earlier press in place
            // until it has been read.
            W().state.pressedSinceRead[event.virtualKey] |= down;
        }
        break;
    }
}
