// program_entry_web.cpp - the browser's program entry.
//
// A program that sleeps through Emscripten's ASYNCIFY returns from main
// without ending the run: the runtime drops main's status, and the page never
// hears that the program is done. Here the program's own main is compiled as
// ProgramMain (web/CMakeLists.txt) and this one ends the run with its status,
// which the page receives in Module.onExit.
//
// The calls the page makes into the program are here too, each a function
// of the program's own (as ProgramMain is), exported as Module._NAME.
#include <emscripten.h>

int ProgramMain(int argc, char** argv);
bool SaveRunNow();

// The page is being hidden or closed (visibilitychange, pagehide): the
// player's game is saved now, and the save's write puts it in IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE int vaduvadoz_save_now()
{
    return SaveRunNow() ? 1 : 0;
}

int main(int argc, char** argv)
{
    const int status = ProgramMain(argc, argv);
    emscripten_force_exit(status);
    return status;
}
