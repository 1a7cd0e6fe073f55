// picture.cpp - the simulation drawn with the game's own drawing, offscreen:
// the one part of the simulator over the show and the engine's window.
#include <cstdlib>

#include "engine/app/engine.h"
#include "engine/app/window.h"
#include "engine/core/log.h"
#include "engine/graphics/frame.h"
#include "game/shell/asset_loading.h"
#include "game/show/assets.h"
#include "game/show/scene.h"
#include "tools/sim/simulation.h"

// Wraps RunSimulation with the engine's window and drawing: the two hooks it sets load the assets
// before play and draw the scene in each frame. The caller's own beforePlay still runs, ahead of
// the loading. The picture is the screen as the last frame left it, so it is saved before the
// engine shuts down.
SimulationResult RunSimulationDrawn(const SimulationOptions& options, std::string& error)
{
#ifndef _WIN32
    // The final 0 keeps a value already in the environment, so a user can still choose another
    // driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#endif
    SetScreenMode(1024, 768, 32, 60);
    ChangeWindowMode(1);
    SetWindowTitle("vaduvadoz-sim");
    SetLogOutputEnabled(0);
    if (InitializeEngine() != 0 || SelectDrawTarget(-2) != 0) {
        error = "the engine did not start";
        return SimulationResult{};
    }
    PrepareAssetLoading();
    SimulationOptions drawn = options;
    drawn.beforePlay = [&] {
        if (options.beforePlay) options.beforePlay();
        LoadAssets();
        // Dropping the handles after loading leaves the rules no sound effects to play.
        for (Handle& effect : gameAssets.sound) effect = kInvalidHandle;
    };
    drawn.drawFrame = [] {
        ClearScreen();
        DrawScene();
    };
    const SimulationResult result = RunSimulation(drawn);
    if (result.framesRun == 0) error = "no frame was drawn";
    else if (SaveScreenToPng(options.picturePath) != 0) error = "cannot write " + options.picturePath.Utf8();
    ShutdownEngine();
    return result;
}
