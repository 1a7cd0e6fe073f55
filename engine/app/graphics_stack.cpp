// graphics_stack.cpp - start, stop, screen-mode change and restore of the
// graphics stack (engine/app/graphics_stack.h).
#include "engine/app/graphics_stack.h"

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/graphics/draw2d.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"
#include "engine/model/camera.h"
#include "engine/model/model.h"
#include "engine/model/model_base.h"
#include "engine/text/font.h"

// Makes the device before anything that lives on it. A second call while the stack runs returns 0
// and changes nothing, so a new screen mode takes effect only after TerminateGraphics has cleared
// the running flag.
int InitializeGraphics()
{
    if (IsGraphicsRunning()) return 0;
    if (CreateGraphicsDevice() == -1) {
        TerminateGraphics();
        return -1;
    }
    SetGraphicsRunning(true);
    ApplyInitialDeviceState();
    InitializeRenderStateCache();   // the cache starts from the device's states
    ResetFrameState();
    ResetImageSettings();
    ResetDrawSettings();
    ResetFontSettings();
    InitializeFonts();
    StartCameraAndLights();
    StartModels();
    SetDrawViewHooks(DrawViewHooks{InstallDefaultCamera, SetAreaViewport});
    SelectDrawTarget(kDrawTargetFront);
    return 0;
}

// Does not test the running flag, because InitializeGraphics also calls it when device creation
// fails, before the flag is set. What was made on the device goes before the device itself.
void TerminateGraphics()
{
    ReleaseFrameResources();
    StopModels();
    StopCameraAndLights();
    DeleteAllFonts();
    DeleteAllImages();
    ReleaseGraphicsDevice();
    SetDrawViewHooks(DrawViewHooks{});
    SetGraphicsRunning(false);
}

int ChangeScreenMode(int width, int height, int bits, int force, int refresh)
{
    int currentWidth, currentHeight, currentBits, currentRefresh;
    GetScreenSettings(currentWidth, currentHeight, currentBits, currentRefresh);
    // -1 keeps the current value: at 640x480, a call with 800, -1 asks for 800x480.
    if (width == -1) width = currentWidth;
    if (height == -1) height = currentHeight;
    if (bits == -1) bits = currentBits;
    if (refresh == -1) refresh = currentRefresh;
    const bool same = width == currentWidth && height == currentHeight && bits == currentBits && refresh == currentRefresh;
    if (same && !force) return 0;
    WriteLog("画面モード変更処理を開始します\n");
    if (!IsEngineStarting() && !IsEngineInitialized()) return 0;
    if (IsGraphicsRunning()) TerminateGraphics();
    StoreScreenMode(width, height, bits, refresh);
    // Tries the requested mode, then the previous one, then 640x480 at 16 bits; only a third
    // failure is fatal. A fallback still returns 0, so SetScreenMode reads the stored settings
    // back to learn which mode took hold.
    if (InitializeGraphics() != 0) {
        StoreScreenMode(currentWidth, currentHeight, currentBits, currentRefresh);
        if (InitializeGraphics() != 0) {
            StoreScreenMode(640, 480, 16, 0);
            if (InitializeGraphics() != 0) FatalError("予期せぬ画面モード変更不能現象が起きました2\n");
        }
    }
    WriteLog("画面モード変更処理は正常に終了しました\n");
    return 0;
}

// Unlike TerminateGraphics, this keeps the images and the running flag and drops just what hung on
// the old device. If no new device can be made, the stack still counts as running.
int RestoreGraphics()
{
    if (!IsGraphicsRunning()) return -1;
    ReleaseFrameResources();
    // Saved before the rebuild and put back after SelectDrawTarget, so the restored transforms are
    // set last.
    SaveTransformsForRestore();
    ReleaseImageTextures();
    ReleaseGraphicsDevice();
    if (CreateGraphicsDevice() != 0) return -1;
    ApplyInitialDeviceState();
    InitializeRenderStateCache();   // the cache starts from the device's states
    ReapplyDeviceState();
    RecreateImageTextures();
    ReloadImagesFromFiles();
    ReloadModelTextures();
    ResetFontCaches();
    SelectDrawTarget(GetDrawTarget());
    RestoreTransformsAfterRestore();
    for (int i = 0; i < 2; ++i) {
        ClearScreen();
        PresentFrame();
    }
    return 0;
}

// PumpMessages calls this on each pump except during a repaint's present.
int RestoreLostGraphics()
{
    switch (CheckLostDevice()) {
    case LostDeviceCheck::Ready: return 0;
    case LostDeviceCheck::StillLost: return -1;   // not yet: a later pump tries again
    case LostDeviceCheck::MakeAnew: break;
    }
    WriteLog("グラフィックスデバイスが失われたため作り直します\n");
    return RestoreGraphics();
}
