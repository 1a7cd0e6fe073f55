// main_loop.h - the program: start-up, the frame loop, and the ways out.
#pragma once

#include <string>

struct RunOptions {
    double demoSeconds = 0;       // above 0: the machine plays itself for this long, nothing is saved
    std::string loadFile;         // demo: start from this save instead of a new game
    std::string screenshotFile;   // written (PNG, 1024 x 768) when the run ends
};

// Reads "--demo SECONDS", "--load FILE" and "--screenshot FILE"; false (and a
// message) for anything else.
bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string& error);
int RunGame(const RunOptions& options = RunOptions{});   // 0 after a normal end, -1 when the engine cannot start
