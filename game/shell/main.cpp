// vaduvadoz - the medal-pusher machine.
//   vaduvadoz                      play (the state is saved in Savedata.dat)
//   vaduvadoz --demo SECONDS [--load SAVE] [--screenshot FILE.png]
//                                  the machine plays itself; nothing is saved
//   vaduvadoz --window WxH | --fullscreen | --windowed | --medals KIND
//                                  start-up settings, kept in the save
//   vaduvadoz --record JOURNAL     play, writing a journal of the run
//   vaduvadoz --replay JOURNAL [--save-to SAVE]
//                                  play a journal back; the save is not touched
#include <cstdio>

#include "engine/file/folders.h"
#include "engine/file/whole_file.h"
#include "game/shell/main_loop.h"
#include "game/record/journal.h"

int main(int argc, char** argv)
{
    CommandLine line(argc, argv);
    RunOptions options;
    std::string error;
    if (!ParseRunOptions(line.Count(), line.Words(), options, error)) {
        std::fprintf(stderr, "vaduvadoz: %s\n%s", TerminalText(error).c_str(), kRunUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kRunUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vaduvadoz %s\n", kProgramVersion);
        return 0;
    }
    return RunGame(options);
}
