// engine.h - engine start-up, shutdown and the message pump: the top of the
// engine, above graphics, text, model, sound and files.
//
// InitializeEngine brings every subsystem up in a fixed order, PumpMessages
// is called once per frame to serve the window and the engine's background
// work and says when to quit, ShutdownEngine takes everything down in the
// reverse order. All three take the EngineLock, a recursive lock that serves
// waiting threads first come, first served.
#pragma once

#include "engine/core/engine_state.h"   // the run state, FatalError

int InitializeEngine();          // 0 (also when already running) or -1
int ShutdownEngine();            // 0, also when not running
int PumpMessages();              // 0 to go on, -1 when the program must end
void WaitWhileInactive();        // holds the caller while the window is in the background

// 1: the first pass after the window goes to the background is let through
// by the pump and its draws (to show that the game stands still); the pump
// after it holds as it always does.
int SetDrawOnceWhenInactive(int flag);

// The engine lock, for the three operations above and for tests.
void AcquireEngineLock();
void ReleaseEngineLock();
int EngineLockWaiters();         // threads waiting for it now (the holder not counted)
