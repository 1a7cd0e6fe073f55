// simulation.h - the headless game: the frame loop's game steps without a
// window, drawing or pacing, on a virtual millisecond clock, driven by a key
// script.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/paths.h"

struct GameState;

// A key the script presses: held over a range of frames, or tapped (down for
// one frame) every `period` frames of that range.
struct ScriptedKey {
    int virtualKey = 0;
    int period = 0;         // 0: held; otherwise tapped every period frames
    int64_t first = 0;      // first frame of the range
    int64_t last = INT64_MAX;
};

enum class AimMode { None, Left, Right, Sweep };

struct SimulationOptions {
    NativePath loadPath;            // empty: a new game
    NativePath savePath{"Savedata-sim.dat"};
    int64_t frames = 72000;
    uint32_t seed = 1;
    int32_t clockStart = 0;
    int32_t creditTopUp = 0;        // 0: none
    std::vector<ScriptedKey> keys;
    AimMode aim = AimMode::None;
    bool spaceWhenAsked = false;
    std::string until;              // stop when this state is reached (spin, roulette, fever)
    NativePath fieldsPath;          // --fields: print this save's fields instead of running
    NativePath picturePath;         // --picture: draw every frame offscreen, write the last as a PNG
    NativePath recordPath;          // --record: write a journal of the run
    NativePath replayPath;          // --replay: play a journal back instead of the script
    // For a caller that draws the frames (the equivalence check of the real
    // drawing): run once after the save is read, before play starts, and in
    // place of StepDrawnStates each playing frame.
    std::function<void()> beforePlay;
    std::function<void()> drawFrame;
    // Called after each playing frame with the frame's number (the study's samples).
    std::function<void(int64_t frame)> afterFrame;
    // --study RUNS: RUNS runs from seed, seed + 1, ... on `jobs` workers (0: one per core).
    int studyRuns = 0;
    int jobs = 0;
    NativePath csvPath;             // --csv: one row per run
    NativePath seriesPath;          // --series: credit and payout rate each simulated minute, a column per run
    NativePath chartPath;           // --chart: an SVG of the credit curves and the payout rates
    std::string scriptText;         // the script and start as given ("--hold A --aim sweep"), for the study's titles
};

struct SimulationResult {
    int64_t framesRun = 0;
    int64_t creditAdded = 0;        // by top-ups
    bool endedByKey = false;        // Escape held or F12 pressed
    bool saved = false;
    bool reachedUntil = false;
    std::string runError;           // the start (--load) or the journal could not be read, or the journal written
    std::string journalMessage;     // how a replay ended when that was not the journal's end
};

// Parses the command line; on error returns false with a message.
bool ParseSimulationArguments(int argc, const char* const* argv, SimulationOptions& options,
                              std::string& error);
// Parses "A", "Space", "Left", "F5", ... into a Windows virtual-key code; -1 if unknown.
int VirtualKeyFromName(const std::string& name);

// The files the options name, looked at before the run: each must be a regular
// file or nothing yet (a FIFO would hold the run at its open, a device take a
// save or a picture and lose it); false and a message naming the first that is not.
bool SimulationFilesAreFiles(const SimulationOptions& options, std::string& error);
SimulationResult RunSimulation(const SimulationOptions& options);
// RunSimulation with the game's real drawing (steps and DrawScene each frame,
// offscreen at 1024 x 768, from the assets of the working folder; effects are
// not loaded, so the rules never wait on the wall clock) and the last frame
// written to options.picturePath. The same seed, save and input give the same
// save as without drawing.
SimulationResult RunSimulationDrawn(const SimulationOptions& options, std::string& error);
std::string FormatSimulationReport(const SimulationOptions& options, const SimulationResult& result);

extern const char* const kSimulationUsage;
