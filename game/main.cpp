// vaduvadoz - the medal-pusher machine.
//   vaduvadoz                      play (the state is saved in Savedata.dat)
//   vaduvadoz --demo SECONDS [--load SAVE] [--screenshot FILE.png]
//                                  the machine plays itself; nothing is saved
#include <cstdio>

#include "game/main_loop.h"

int main(int argc, char** argv)
{
    RunOptions options;
    std::string error;
    if (!ParseRunOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vaduvadoz: %s\nusage: vaduvadoz [--demo SECONDS [--load SAVE]] [--screenshot FILE.png]\n", error.c_str());
        return 2;
    }
    return RunGame(options);
}
