// engine_probe - a small program over the engine alone, for end-to-end checks
// of the window: it starts the engine, says so, pumps until the window is
// closed (or the frame count runs out), and shuts down.
//   engine_probe [--title TEXT] [--scale S] [--frames N] [--log]
// Exit code: 0 after a normal end, 3 when the pump reported the quit, 255
// (-1) when the engine could not start.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/app/window.h"
#include "engine/platform/system/plain_file.h"
#include "engine/platform/system/system_clock.h"

int main(int argc, char** argv)
{
    std::string title = "engine probe";
    double scale = 1.0;
    long frames = -1;
    bool log = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--title" && i + 1 < argc) title = argv[++i];
        else if (flag == "--scale" && i + 1 < argc) scale = std::atof(argv[++i]);
        else if (flag == "--frames" && i + 1 < argc) frames = std::atol(argv[++i]);
        else if (flag == "--log") log = true;
    }
    SetScreenMode(1024, 768, 32, 60);
    SetWindowScale(scale);
    ChangeWindowMode(1);
    SetWindowTitle(title.c_str());   // the probe's title is ASCII: the same in Shift_JIS
    SetLogOutputEnabled(log ? 1 : 0);
    if (InitializeEngine() == -1) return -1;
    int width, height;
    GetWindowClientSize(width, height);
    std::printf("started %dx%d\n", width, height);
    std::fflush(stdout);
    int result = 0;
    for (long frame = 0; frames < 0 || frame < frames; ++frame) {
        if (PumpMessages() == -1) {
            std::printf("quit\n");
            result = 3;
            break;
        }
        SystemSleepMicroseconds(50000);
    }
    ShutdownEngine();
    return result;
}
