// main_loop.h - the program: start-up, the frame loop, and the ways out.
#pragma once

#include <string>

#include "game/shell/settings.h"

struct RunOptions {
    double demoSeconds = 0;       // above 0: the machine plays itself for this long, nothing is saved
    NativePath loadFile;          // demo: start from this save instead of a new game
    NativePath screenshotFile;    // written (PNG, 1024 x 768) when the run ends
    NativePath recordFile;        // a journal of the run is written here
    NativePath replayFile;        // the run is this journal played back; the player's save is not touched
    NativePath saveToFile;        // replay: the record reached at its end is written here
    // Start-up settings kept in the save record; -1 leaves the saved one.
    int windowSize = -1;          // 0 640 x 480, 1 800 x 600, 2 1024 x 768
    int screenMode = -1;          // 0 a window, 1 full screen
    int medalModel = -1;          // 0 detailed, 1 low-cost
    // Settings kept in the settings file; -1 leaves the kept one.
    int musicVolume = -1;         // 0..100
    int effectsVolume = -1;       // 0..100
    int smooth = -1;              // 0 off, 1 on
    int language = -1;            // 0 Japanese, 1 English (game/show/language.h)
    bool resetSettings = false;   // the settings file's defaults
    bool help = false;
    bool version = false;
};

// Reads the command line (see kRunUsage); false and a message for anything
// it does not know or a value out of its list.
bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string& error);
extern const char* const kRunUsage;
// Puts the settings given into the loaded record; true when one was given.
bool ApplyStartupSettings(const RunOptions& options);
// The settings file's settings for this run: the file's (or the defaults,
// with --reset-settings), with the command line's put in; true when the
// command line changed one.
bool ApplyRunSettings(const RunOptions& options, PlayerSettings& settings);
int RunGame(const RunOptions& options = RunOptions{});   // 0 after a normal end, -1 when the engine cannot start
