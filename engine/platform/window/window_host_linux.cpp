// window_host_linux.cpp - the Linux desktop under the SDL window: OpenGL 3.3
// core (or ES 3.0 with VADUVADOZ_GL=es, to compare the browser's path here),
// and the single-instance lock as an abstract Unix-domain socket, one per
// user.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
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
