// engine_state.h - what every layer may ask of the running engine, and the
// hooks through which the layers below reach the one on top.
//
// The start-up, the message pump and the window are the engine's top layer
// (engine/app). Graphics, text, model, sound and files sit below it and never
// call into it: they read the run state here, and the services they need from
// above (serving the window while a sound plays to its end, holding a draw
// while the window is in the background, the orderly shutdown before a fatal
// exit) are hooks that engine/app installs when the engine starts. The run
// state is written by engine/app alone.
#pragma once

bool IsEngineInitialized();
bool IsEngineStarting();         // inside InitializeEngine
bool IsQuitRequested();          // the window was closed or the program asked to end

// The run state, written by the start-up and the window (engine/app).
void SetEngineStarting(bool starting);
void SetEngineInitialized(bool initialised);
void RequestQuit();
void ClearQuitRequest();

struct EngineHooks {
    int (*pumpMessages)();        // serves the window and the background work once: 0, or -1 to end
    void (*waitWhileInactive)();  // holds the caller while the window is in the background
    void (*fatalShutdown)();      // takes the running engine down before a fatal exit
};
void InstallEngineHooks(const EngineHooks& hooks);   // a null member: that service is absent

// The hooks as the layers below engine/app call them.
int ServeMessages();          // 0 (also without a pump: nothing to serve), or -1 when the program must end
void HoldWhileInactive();     // returns at once without a hook
// Logs the message, writes it to stderr, shuts the engine down through its
// hook and ends the process with status -1.
[[noreturn]] void FatalError(const char* message);
