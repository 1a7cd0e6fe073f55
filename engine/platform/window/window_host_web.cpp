// window_host_web.cpp - a browser page under the SDL window: WebGL 2 (OpenGL
// ES 3.0) is all there is, a tab not shown stands still (a hidden tab need
// not lose the focus first), the canvas's WebGL context can be lost and
// given back, and a page is a program of its own, with no other copy to
// compare with.
//
// The page's controls reach the program through Module.game, made with the
// window (the page adds saveNow, web/page.js):
//   Module.game.pressKey(virtualKey, down)   a Windows virtual key down or up
//   Module.game.pause()                      the Pause key, pressed and let go
//   Module.game.resumeSound()                the sound started, from a touch, click or key
// The program sleeps between frames (Asyncify), when it may not be called:
// keys wait in a queue the message pump empties (HostNextEvent).
#include <SDL.h>
#include <emscripten.h>

#include <string>

#include "engine/platform/window/platform_window.h"
#include "engine/platform/window/window_host.h"

bool HostDrawsWithOpenGlEs()
{
    return true;
}

bool HostHiddenIsInactive()
{
    return true;
}

bool HostPointerIsTouch()
{
    // The page sets the class on a coarse primary pointer or at the first touch.
    return EM_ASM_INT({ return document.body && document.body.classList.contains('touch') ? 1 : 0; }) != 0;
}

void HostWindowCreated()
{
    // (Statements without commas: the macro would take them for its arguments' ends.)
    EM_ASM({
        var canvas = Module.canvas;
        if (!canvas || canvas.vaduvadozWatched) return;
        canvas.vaduvadozWatched = true;
        Module.graphicsContext = 0;
        // A context lost is given back only when its loss is taken
        // (preventDefault); then the program makes its device anew.
        canvas.addEventListener('webglcontextlost', function (event) {
            event.preventDefault();
            Module.graphicsContext = 1;
        });
        canvas.addEventListener('webglcontextrestored', function () { Module.graphicsContext = 2; });
        // Emscripten takes every handler it keeps off a canvas whose context
        // is destroyed, and the device is made anew on the same window (a
        // reset, a context given back): SDL's pointer and touch handlers on
        // the canvas stay while its window does (SDL takes them off itself).
        var removeAllHandlers = JSEvents.removeAllHandlersOnTarget;
        JSEvents.removeAllHandlersOnTarget = function (target) {
            if (target === Module.canvas) return;
            return removeAllHandlers.apply(this, arguments);
        };
        // Escape is the browser's own key for leaving full screen: in the
        // page it does not end the game (closing the page does, safely, as
        // the page saves when it is hidden or closed).
        var keepEscape = function (event) { if (event.key === 'Escape') event.stopImmediatePropagation(); };
        window.addEventListener('keydown', keepEscape, true);
        window.addEventListener('keyup', keepEscape, true);
        var game = Module.game = Module.game || {};
        game.keys = [];
        game.pressKey = function (key, down) { game.keys.push((key & 255) | (down ? 256 : 0)); };
        game.pause = function () { game.pressKey(0x13, true); game.pressKey(0x13, false); };
        // Browsers start a page's sound only after the player's first touch,
        // click or key: SDL's audio context is resumed then.
        game.resumeSound = function () {
            var sdl = Module.SDL2;
            if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
        };
    });
}

bool HostNextEvent(PlatformEvent& event)
{
    const int key = EM_ASM_INT({ var keys = Module.game && Module.game.keys; return keys && keys.length ? keys.shift() : -1; });
    if (key < 0) return false;
    event = PlatformEvent{key & 256 ? PlatformEventType::KeyDown : PlatformEventType::KeyUp, key & 255};
    return true;
}

HostContextState HostGraphicsContext()
{
    const int state = EM_ASM_INT({ return Module.graphicsContext | 0; });
    return state == 1 ? HostContextState::Lost : state == 2 ? HostContextState::GivenBack : HostContextState::Kept;
}

void HostForgetContextLoss()
{
    EM_ASM({ Module.graphicsContext = 0; });
}

bool PlatformAcquireInstance(const std::string&)
{
    return true;
}

void PlatformReleaseInstance() {}

bool HostStartVideo(std::string& error)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    error = SDL_GetError();
    return false;
}

// The page's program has one heap and no shared objects.
void HostPrepareGraphicsProcess() {}
