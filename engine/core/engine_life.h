// engine_life.h - the engine's life-cycle flags, shared by the start-up, the
// pump and the window procedure (engine core only).
#pragma once

#include <string>
#include <thread>

struct EngineLife {
    bool initialised;
    bool starting;
    bool ending;
    bool quitRequested;
    bool closeRequested;
    bool windowDestroyed;
    bool windowActive;
    bool alwaysRun;
    bool pumpBusy;
    bool painting;
    std::thread::id mainThread;
    std::string startDirectory;
};

EngineLife& GetEngineLife();
