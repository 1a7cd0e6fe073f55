// study.h - many independent runs of the simulator (seeds seed .. seed + RUNS
// - 1, the same script and start) played by worker processes, and what they
// say together about how the machine pays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/system/workers.h"
#include "tools/sim/simulation.h"

// What one run gives. Plain numbers only: a worker sends it whole through a pipe.
struct RunFigures {
    uint32_t seed;
    int64_t frames;
    int64_t medalsIn;         // medals the player dropped
    int64_t medalsOut;        // medals won (fallen off the front)
    int64_t wins;             // spins that paid
    int64_t jackpots;         // jackpot pools won
    int64_t jackpotModes;
    int64_t feverGames;
    int64_t ballLifts;
    int64_t spinsByClass[16];
    int64_t spinsByPresentation[5];
    int64_t creditEnd;
    int64_t framesUntilBroke;  // the first frame the credit fell below the stake; -1 never (or --credit)
    // The pool when each jackpot was won (the first 32).
    static constexpr int kPoolsKept = 32;
    int32_t poolsWon;
    int32_t poolAtJackpot[kPoolsKept];
    // Each simulated minute (1200 frames): the credit, and the payout rate so far.
    static constexpr int kMinutes = 24 * 60;
    int32_t minutes;           // samples taken
    int32_t creditByMinute[kMinutes];
    float payoutByMinute[kMinutes];
    double PayoutRate() const { return medalsIn > 0 ? static_cast<double>(medalsOut) / medalsIn : 0; }
};

// The runs' figures in run order (seed order), whatever the number of workers.
std::vector<RunFigures> RunStudy(const SimulationOptions& options, bool progress);
// A worker's share of the study, sending a record (StudyRecordSize bytes) per run:
// what RunStudy's workers play, and what a worker started as its own program serves.
WorkerWork StudyWork(const SimulationOptions& options);
size_t StudyRecordSize();
// One run of the study alone, as a worker plays it.
RunFigures PlayStudyRun(const SimulationOptions& options, uint32_t seed);

struct Summary {
    double mean, deviation, median, low5, high95;
};
Summary Summarise(std::vector<double> values);
std::string FormatStudyReport(const SimulationOptions& options, const std::vector<RunFigures>& runs);
std::string FormatStudyCsv(const std::vector<RunFigures>& runs);
std::string FormatStudySeries(const std::vector<RunFigures>& runs);
std::string FormatStudyChart(const SimulationOptions& options, const std::vector<RunFigures>& runs);
