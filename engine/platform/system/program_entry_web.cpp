// program_entry_web.cpp - the browser's program entry.
//
// A program that sleeps through Emscripten's ASYNCIFY returns from main
// without ending the run: the runtime drops main's status, and the page never
// hears that the program is done. Here the program's own main is compiled as
// ProgramMain (web/CMakeLists.txt) and this one ends the run with its status,
// which the page receives in Module.onExit.
#include <emscripten.h>

int ProgramMain(int argc, char** argv);

int main(int argc, char** argv)
{
    const int status = ProgramMain(argc, argv);
    emscripten_force_exit(status);
    return status;
}
