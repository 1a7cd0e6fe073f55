// window_host.h - what the SDL window back-end (platform_window.cpp) asks of
// the system it runs on: a Linux desktop (window_host_linux.cpp) or a
// browser page (window_host_web.cpp). The host also provides the
// single-instance lock of platform_window.h (PlatformAcquireInstance,
// PlatformReleaseInstance).
#pragma once

#include <string>

#include "engine/platform/window/platform_window.h"

// The video system started, SDL's drivers tried as the host needs (a Linux
// desktop whose display is busy for a moment is tried again); false and why.
bool HostStartVideo(std::string& error);
// Once the first graphics device has its context: the settings of the whole
// process the driver is best served by (a Linux desktop's heap and shared
// objects; nothing in a page).
void HostPrepareGraphicsProcess();
// OpenGL ES 3.0 (a page's WebGL 2) rather than OpenGL 3.3 core.
bool HostDrawsWithOpenGlEs();
// Whether a window hidden (a page's tab not shown) stands still as one
// without the focus does, and is active again when shown.
bool HostHiddenIsInactive();
// The host's primary pointer is a touch screen (a page on a phone).
bool HostPointerIsTouch();
// The window was made: a page watches its canvas for the browser taking the
// WebGL context away and giving it back, and opens its controls to the page.
void HostWindowCreated();
// An event of the host's own before the window system's: a page's controls'
// keys (a touch screen's Space button). False when there is none.
bool HostNextEvent(PlatformEvent& event);

// The graphics context as the host sees it: a page's WebGL context can be
// taken away by the browser at any time (the GPU reset, too many pages) and
// given back later, empty. The device waits while it is gone, and is made
// anew once it is back; making it anew forgets the loss. A desktop's OpenGL
// context tells its own losses (glGetGraphicsResetStatus): its host never
// reports one.
enum class HostContextState { Kept, Lost, GivenBack };
HostContextState HostGraphicsContext();
void HostForgetContextLoss();
