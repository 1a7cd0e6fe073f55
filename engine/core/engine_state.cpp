// engine_state.cpp - the run state and the top layer's hooks
// (engine/core/engine_state.h).
#include "engine/core/engine_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/platform/system/plain_file.h"

namespace {

// Keeps the run flags and the installed hooks in one file-local object that the functions below
// read and write. RequestQuit only raises a flag, which stays set until ClearQuitRequest; callers
// must poll it. ServeMessages, HoldWhileInactive and FatalError go through the hooks and do
// without one that is null.
struct EngineState {
    bool initialised = false;
    bool starting = false;
    bool quitRequested = false;
    EngineHooks hooks{};
};

EngineState g_state;

}  // namespace

bool IsEngineInitialized()
{
    return g_state.initialised;
}

bool IsEngineStarting()
{
    return g_state.starting;
}

bool IsQuitRequested()
{
    return g_state.quitRequested;
}

void SetEngineStarting(bool starting)
{
    g_state.starting = starting;
}

void SetEngineInitialized(bool initialised)
{
    g_state.initialised = initialised;
}

void RequestQuit()
{
    g_state.quitRequested = true;
}

void ClearQuitRequest()
{
    g_state.quitRequested = false;
}

void InstallEngineHooks(const EngineHooks& hooks)
{
    // Replaces the whole set, so a null member also removes the hook installed before.
    g_state.hooks = hooks;
}

int ServeMessages()
{
    return g_state.hooks.pumpMessages ? g_state.hooks.pumpMessages() : 0;
}

void HoldWhileInactive()
{
    if (g_state.hooks.waitWhileInactive) g_state.hooks.waitWhileInactive();
}

void FatalError(const char* message)
{
    // Logged before the shutdown hook runs, so the message is kept even if the shutdown fails.
    WriteLog(message);
    WriteLog("\n");
    std::fprintf(stderr, "vaduvadoz: %s\n", ShiftJisToUtf8(message).c_str());
    if (g_state.hooks.fatalShutdown) g_state.hooks.fatalShutdown();
    std::exit(-1);
}

