// window_host_linux.cpp - the Linux desktop under the SDL window: OpenGL 3.3
// core (or ES 3.0 with VADUVADOZ_GL=es, to compare the browser's path here),
// the single-instance lock as an abstract Unix-domain socket, one per user,
// the video start that waits out a busy X server, and the process settings
// the OpenGL driver is best served by.
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/platform/window/platform_window.h"
#include "engine/platform/window/window_host.h"

namespace {
int g_instanceSocket = -1;
}  // namespace

bool HostDrawsWithOpenGlEs()
{
    const char* flavour = std::getenv("VADUVADOZ_GL");
    return flavour && std::strcmp(flavour, "es") == 0;
}

bool HostHiddenIsInactive()
{
    return false;   // a minimised window loses the focus first, which is what counts
}

bool HostPointerIsTouch()
{
    return false;   // a desktop has its keyboard, whatever else it has
}

void HostWindowCreated() {}

bool HostNextEvent(PlatformEvent&)
{
    return false;   // the desktop's events are all SDL's
}

HostContextState HostGraphicsContext()
{
    return HostContextState::Kept;
}

void HostForgetContextLoss() {}

bool PlatformAcquireInstance(const std::string& name)
{
    PlatformReleaseInstance();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;   // no socket at all: nothing to compare with, let it run
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract names are shared by every user of the machine: the user's id
    // keeps one player's copy from refusing another's.
    const std::string key = "vaduvadoz-instance:" + std::to_string(getuid()) + ":" + name;
    const size_t length = std::min(key.size(), sizeof address.sun_path - 2);
    std::memcpy(address.sun_path + 1, key.data(), length);   // abstract name: sun_path[0] = 0
    const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(fd);
        return false;
    }
    g_instanceSocket = fd;
    return true;
}

void PlatformReleaseInstance()
{
    if (g_instanceSocket >= 0) close(g_instanceSocket);
    g_instanceSocket = -1;
}

// SDL tries its drivers in turn: when the display refuses the connection for
// a moment (a busy X server does), it goes on to the next and may end on one
// that shows nothing (offscreen), and the program would run with no window.
// A driver that draws nowhere is taken only when SDL_VIDEODRIVER asks for it;
// otherwise the start is tried again for a few seconds, then refused.
bool HostStartVideo(std::string& error)
{
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0) SDL_Delay(250);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = SDL_GetError();
            continue;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool drawsNowhere = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
        if (!drawsNowhere || (asked && *asked)) return true;
        error = std::string("no display (SDL found only its ") + driver + " driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    return false;
}

// Two settings of the whole process, made once, when the first device has
// its context (the OpenGL driver is loaded by then):
// - Vertex data goes to the driver in stores of megabytes every frame; a
//   software driver takes them from the C heap. Kept in the heap (not mapped
//   and unmapped each time) they cost no fresh pages per frame.
// - Every shared object loaded so far, the driver among them, stays loaded
//   for the life of the process: a device made again (a screen-mode change,
//   a restore) does not reload the driver, and a leak checker can still name
//   the driver's own blocks.
void HostPrepareGraphicsProcess()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void*) {
                if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    });
}
