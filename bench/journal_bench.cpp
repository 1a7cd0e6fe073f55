// journal_bench - an hour of simulated play (72,000 frames: A held, the aim
// swept, Space when asked, the credit topped up) recorded into a journal, and
// that journal replayed headless: how long each takes beside the same hour
// unrecorded, and how big the journal is.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/sim/simulation.h"

namespace {

// The three benchmarks run the same simulated hour through RunSimulation: played only, played
// while recording to this path, and replayed from it. PlayAnHour is the baseline, so what
// RecordAnHour takes beyond it is the cost of the journal. ReplayAnHour records a journal of its
// own first and so does not depend on the others having run.
const std::string kJournal = (std::filesystem::temp_directory_path() / "journal_bench.journal").string();

SimulationOptions AnHour()
{
    SimulationOptions options;
    // The first entry fills the place of a program name, as in main's argv, and is counted in the
    // length passed on. An hour of 72,000 frames means 20 frames a second.
    const char* const args[] = {"sim", "--frames", "72000", "--credit", "99999", "--hold", "A", "--aim", "sweep",
                                "--space-when-asked", "--save", "-"};
    std::string error;
    ParseSimulationArguments(static_cast<int>(sizeof args / sizeof args[0]), args, options, error);
    return options;
}

void PlayAnHour(benchmark::State& state)
{
    const SimulationOptions options = AnHour();
    for (auto _ : state) benchmark::DoNotOptimize(RunSimulation(options).framesRun);
    state.counters["frames/s"] = benchmark::Counter(72000.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(PlayAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

void RecordAnHour(benchmark::State& state)
{
    SimulationOptions options = AnHour();
    // The one option that differs from PlayAnHour.
    options.recordPath = NativePath(kJournal);
    for (auto _ : state) benchmark::DoNotOptimize(RunSimulation(options).framesRun);
    state.counters["journal KB"] = static_cast<double>(std::filesystem::file_size(kJournal)) / 1024.0;
}
BENCHMARK(RecordAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReplayAnHour(benchmark::State& state)
{
    SimulationOptions record = AnHour();
    record.recordPath = NativePath(kJournal);
    // Recorded before the loop, so only the replay is timed.
    RunSimulation(record);
    SimulationOptions options;
    options.replayPath = NativePath(kJournal);
    options.savePath = NativePath();
    int64_t frames = 0;
    for (auto _ : state) frames = RunSimulation(options).framesRun;
    // The rate below assumes 72,000 frames per iteration, so a replay that stopped early would
    // inflate it. The check sees the last iteration's count.
    if (frames != 72000) state.SkipWithError("the replay did not play the whole hour");
    state.counters["frames/s"] = benchmark::Counter(72000.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    std::remove(kJournal.c_str());
}
BENCHMARK(ReplayAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
