// engine.cpp - start-up and shutdown orders, the message pump, the engine lock.
//
// Start-up: display-mode check, log, colour-depth check, system information,
// the window (with the timer set-up and random seeding), input, sound,
// graphics, then the default font, draw targets and 3D tables. Shutdown runs
// the reverse order and ends with a dump of every tracked block still held.
// A failed start leaves what was started running; the caller ends the process.
//
// The pump serves at most five window events per call while the window is
// active and returns as soon as the queue is empty; while the window is
// inactive it holds the caller, sleeping 1 ms a pass and keeping the music and
// streams going, until the window is active again or the program must quit.
// Each pump also rebuilds the graphics device when a present found it lost.
//
// The layers below reach this one only through the hooks installed at the
// start (engine/core/engine_state.h): the pump, the wait while inactive, the
// shutdown before a fatal exit.
#include "engine/app/engine.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "engine/app/graphics_stack.h"
#include "engine/app/window.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/core/screen.h"
#include "engine/core/system_info.h"
#include "engine/core/time_random.h"
#include "engine/file/archive.h"
#include "engine/file/stream.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/input/devices.h"
#include "engine/sound/music.h"
#include "engine/sound/sound.h"
#include "engine/platform/system/plain_file.h"
#include "engine/platform/window/platform_window.h"

namespace {

// Recursive, first come first served: each waiter takes a ticket and the lock
// goes to the tickets in order.
struct EngineLockState {
    std::mutex guard;
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
};

EngineLockState& TheEngineLock()
{
    static EngineLockState lock;
    return lock;
}

// What the start-up, the pump and the shutdown keep between calls. The run
// state every layer reads (started, starting, quit requested) is in
// engine/core/engine_state.h, the window's own state in window.cpp.
struct EngineLife {
    bool drawsOnceInactive = false;   // SetDrawOnceWhenInactive
    bool activeAtLastReturn = true;   // the window was active when the pump last returned
    bool graceFrame = false;          // the pass after the window went to the background: draws do not wait
    bool painting = false;        // the repaint presents: draws must not wait for the window
    std::thread::id mainThread;
    NativePath startDirectory;
};

EngineLife g_life;

class EngineLockGuard {
public:
    EngineLockGuard() { AcquireEngineLock(); }
    ~EngineLockGuard() { ReleaseEngineLock(); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;
};

// Start-up failure: in the log (unless the failing step wrote it already)
// and, since the game keeps its log off, on stderr.
int FailStart(const char* logText, const std::string& detail, bool logged = false)
{
    if (!logged) WriteLog(logText);
    std::fprintf(stderr, "vaduvadoz: %s%s%s\n", ShiftJisToUtf8(logText).c_str(), detail.empty() ? "" : ": ",
                 detail.c_str());
    SetEngineStarting(false);
    return -1;
}

// The window shows the last frame again when it is uncovered (window mode,
// drawing to the back buffer), without waiting for the vertical blank.
void RepaintWindow()
{
    if (!IsWindowModeOn() || GetDrawTarget() != kDrawTargetBack) return;
    const bool waits = WaitsForVerticalBlank();
    SetWaitVSyncFlag(0);
    g_life.painting = true;
    PresentFrame();
    g_life.painting = false;
    SetWaitVSyncFlag(waits ? 1 : 0);
}

void RunShutdownSteps()
{
    SetWindowRepaintHandler(nullptr);
    TerminateGraphics();
    WriteLog("入力関連の終了処理... 完了\n");
    if (IsSoundSystemRunning()) TerminateMusic();   // the music's handles go before the sounds'
    TerminateSoundSystem();
    CloseMainWindow();
    SetEngineInitialized(false);
    int32_t start = GetNowMilliseconds();
    while (PumpMessages() == 0 && !IsWindowDestroyed() && ElapsedMilliseconds(start) < 1000) {
    }
    PlatformVideoStop();
    if (!g_life.startDirectory.empty() && !PlatformChangeToNativeDirectory(g_life.startDirectory)) {
        WriteLog("開始時のディレクトリに戻れませんでした\n");
    }
    ShutdownArchives();
    DumpAllocations();
    CloseLog();
}

void ShutdownAfterFatalError()
{
    if (IsEngineInitialized()) RunShutdownSteps();
}

}  // namespace

void AcquireEngineLock()
{
    EngineLockState& lock = TheEngineLock();
    std::unique_lock<std::mutex> guard(lock.guard);
    const std::thread::id self = std::this_thread::get_id();
    if (lock.depth > 0 && lock.owner == self) {
        lock.depth += 1;
        return;
    }
    const uint64_t ticket = lock.nextTicket++;
    lock.released.wait(guard, [&] { return lock.depth == 0 && lock.serving == ticket; });
    lock.serving += 1;
    lock.owner = self;
    lock.depth = 1;
}

void ReleaseEngineLock()
{
    EngineLockState& lock = TheEngineLock();
    {
        std::lock_guard<std::mutex> guard(lock.guard);
        if (lock.depth == 0 || lock.owner != std::this_thread::get_id()) return;
        lock.depth -= 1;
        if (lock.depth > 0) return;
        lock.owner = std::thread::id();
    }
    lock.released.notify_all();
}

int EngineLockWaiters()
{
    EngineLockState& lock = TheEngineLock();
    std::lock_guard<std::mutex> guard(lock.guard);
    return static_cast<int>(lock.nextTicket - lock.serving);
}

int SetDrawOnceWhenInactive(int flag)
{
    g_life.drawsOnceInactive = flag != 0;
    return 0;
}

int InitializeEngine()
{
    EngineLockGuard lock;
    if (IsEngineInitialized()) return 0;
    const bool drawsOnceInactive = g_life.drawsOnceInactive;
    g_life = EngineLife{};
    g_life.drawsOnceInactive = drawsOnceInactive;
    ClearQuitRequest();
    SetEngineStarting(true);
    InstallEngineHooks(EngineHooks{PumpMessages, WaitWhileInactive, ShutdownAfterFatalError});

    std::string error;
    const bool video = PlatformVideoStart(error);

    SetStreamFunctionTable(nullptr);   // the archive-aware table
    g_life.startDirectory = PlatformNativeCurrentDirectory();
    OpenLog(g_life.startDirectory.Utf8());
    if (!video) return FailStart("ディスプレイが見つかりません。ウインドウを作れません\n", error);

    int width, height, bits, rate;
    GetScreenSettings(width, height, bits, rate);
    if ((GetDesktopColourBits() == 24 && IsWindowModeOn()) || bits == 24) {
        return FailStart("DUvuvavは２４ビットカラーモードに対応していません\n", "");
    }
    WriteSystemInformation();

    WriteLog("ウインドウ関係の初期化を開始します\n");
    LogIndentUp();
    WriteMemoryInformation();
    SetupTimer();
    PlatformEnableScreenSaver(false);
    g_life.mainThread = std::this_thread::get_id();
    const int windowResult = CreateMainWindow();
    LogIndentDown();
    if (windowResult == kSecondInstance) return FailStart("二重起動されています、ソフトを終了します\n", "", true);
    if (windowResult != 0) return FailStart("ウインドウの作成に失敗しました\n", "", true);

    WriteLog("DirectInput関係初期化処理\n");
    LogIndentUp();
    WriteLog("DirectInput を使用しません。\n");
    LogIndentDown();

    InitializeSoundSystem();   // without a sound device the program runs silent

    WriteLog("グラフィックス関係の初期化を開始します\n");
    LogIndentUp();
    const int graphicsResult = InitializeGraphics();
    LogIndentDown();
    if (graphicsResult != 0) return FailStart("グラフィックスデバイスを作成できませんでした\n", "", true);
    SetWindowRepaintHandler(RepaintWindow);

    SetEngineInitialized(true);
    SelectDrawTarget(kDrawTargetFront);
    SetEngineStarting(false);
    return 0;
}

int ShutdownEngine()
{
    EngineLockGuard lock;
    if (!IsEngineInitialized()) return 0;
    RunShutdownSteps();
    return 0;
}

// The music's restart at the end of a looping piece and the stream refill:
// they run on every pump, and on every pass while the window is inactive.
static void RunSoundServices()
{
    StreamService();
    MusicService();
}

int PumpMessages()
{
    EngineLockGuard lock;
    g_life.graceFrame = false;
    if (PlatformHasWindow() && std::this_thread::get_id() == g_life.mainThread) {
        ForgetReadKeyPresses();
        bool finished = false;
        int counter = 0;
        // The window gone to the background: with SetDrawOnceWhenInactive the
        // caller's next pass is let through, to draw what it shows then (a
        // paused notice); the pump after it holds.
        const bool grace = g_life.drawsOnceInactive && g_life.activeAtLastReturn;
        for (;;) {
            const bool runsFree = IsWindowActive() || IsWindowCloseRequested() || grace;
            if (runsFree && (finished || IsQuitRequested())) break;
            finished = true;
            if (!IsWindowActive()) {
                RunSoundServices();
                PlatformSleepMilliseconds(1);
            }
            PlatformEvent event;
            bool leave = false;
            while (PlatformNextEvent(event)) {
                if (IsQuitRequested()) {
                    leave = true;
                    break;
                }
                if (event.type == PlatformEventType::Quit) RequestQuit();
                HandleWindowEvent(event);
                if (++counter == 5) {
                    counter = 0;
                    finished = true;
                    break;
                }
                finished = false;
            }
            if (leave || IsQuitRequested()) break;
        }
    } else if (!PlatformHasWindow()) {
        // Without a window the queue still carries the quit message of a window
        // that is gone.
        PlatformEvent event;
        while (PlatformNextEvent(event)) {
            if (event.type == PlatformEventType::Quit) RequestQuit();
        }
    }
    if (PlatformHasWindow()) {
        g_life.graceFrame = !IsWindowActive() && g_life.drawsOnceInactive && g_life.activeAtLastReturn;
        g_life.activeAtLastReturn = IsWindowActive();
    }
    RunSoundServices();
    if (!g_life.painting) RestoreLostGraphics();
    ServiceFrontScreen();
    return IsQuitRequested() ? -1 : 0;
}

void WaitWhileInactive()
{
    if (g_life.painting || g_life.graceFrame || IsWindowActive()) return;
    if (!PlatformHasWindow()) return;
    while (!IsWindowActive()) {
        if (PumpMessages() == -1) break;
    }
}
