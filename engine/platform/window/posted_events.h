// posted_events.h - the engine's own posted events, one queue for every
// window back-end: PlatformPostEvent and PlatformClearPostedEvents
// (platform_window.h) are defined over it, and each back-end's
// PlatformNextEvent takes from it before the window system's events. Any
// thread may post, as to a window's queue.
#pragma once

#include "engine/platform/window/platform_window.h"

bool TakePostedEvent(PlatformEvent& event);   // the oldest posted event; false when there is none
