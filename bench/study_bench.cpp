// study_bench - the payout study's throughput: 4 runs of a simulated hour
// each (72,000 frames: A held, the aim swept, Space when asked, the credit
// topped up so the table stays full) with 1 worker and with one per core. Reports simulated frames per second in all and per worker, and the
// speed-up of the workers over one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "tools/sim/study.h"

namespace {

constexpr int kRuns = 4;
constexpr int64_t kFrames = 72000;

std::map<int, double> g_framesPerSecond;   // by workers

SimulationOptions Study(int jobs)
{
    SimulationOptions options;
    const std::string frames = std::to_string(kFrames);
    const char* const args[] = {"sim", "--frames", frames.c_str(), "--credit", "99999", "--hold", "A", "--aim", "sweep",
                                "--space-when-asked", "--save", "-"};
    std::string error;
    ParseSimulationArguments(static_cast<int>(sizeof args / sizeof args[0]), args, options, error);
    options.studyRuns = kRuns;
    options.jobs = jobs;
    return options;
}

void PlayStudy(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    const SimulationOptions options = Study(jobs);
    for (auto _ : state) benchmark::DoNotOptimize(RunStudy(options, false).size());
    const double frames = static_cast<double>(kRuns * kFrames) * static_cast<double>(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["frames/s/worker"] = benchmark::Counter(frames / jobs, benchmark::Counter::kIsRate);
}

int Cores()
{
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Keeps each run's wall time to report the speed-up after the table.
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("frames/s");
            if (run.run_type == Run::RT_Iteration && it != run.counters.end()) {
                const int jobs = std::stoi(run.run_name.args);
                g_framesPerSecond[jobs] = std::max(g_framesPerSecond[jobs], static_cast<double>(it->second));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("PlayStudy", PlayStudy)
        ->Arg(1)
        ->Arg(std::max(2, Cores()))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(2);
    SpeedUpReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (g_framesPerSecond.count(1) && g_framesPerSecond.size() > 1) {
        const auto& [jobs, rate] = *g_framesPerSecond.rbegin();
        std::printf("study of %d runs x %lld frames: %.0f frames/s with 1 worker, %.0f with %d (speed-up %.2f, best of 2; "
                    "this machine has %d cores)\n",
                    kRuns, static_cast<long long>(kFrames), g_framesPerSecond[1], rate, jobs, rate / g_framesPerSecond[1],
                    Cores());
    }
    return 0;
}
