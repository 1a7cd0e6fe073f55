// study.cpp - the payout study: worker processes, each playing every N-th run
// from a fresh state, their figures gathered by run number.
#include "tools/sim/study.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "game/game_state.h"

namespace {

constexpr int64_t kStake = 1;   // a drop costs one medal of credit

// Runs `first`, `first + step`, ... of the study, one after another, giving each to `emit`.
template <typename Emit>
void PlayShare(const SimulationOptions& options, int first, int step, Emit emit)
{
    for (int run = first; run < options.studyRuns; run += step) emit(run, PlayStudyRun(options, options.seed + static_cast<uint32_t>(run)));
}

void Progress(bool shown, int done, int total, double simulatedHours)
{
    if (!shown) return;
    std::fprintf(stderr, "\rstudy: %d / %d runs, %.1f simulated hours", done, total, simulatedHours);
    if (done == total) std::fputc('\n', stderr);
}

}  // namespace

RunFigures PlayStudyRun(const SimulationOptions& options, uint32_t seed)
{
    SimulationOptions one = options;
    one.seed = seed;
    one.savePath.clear();
    one.recordPath.clear();
    one.studyRuns = 0;
    int64_t broke = -1;
    one.afterFrame = [&](int64_t frame) {
        if (broke < 0 && options.creditTopUp <= 0 && gameState.credit < kStake) broke = frame + 1;
    };
    const SimulationResult result = RunSimulation(one);
    const GameStats& st = gameWork.stats;
    RunFigures f{};
    f.seed = seed;
    f.frames = result.framesRun;
    f.medalsIn = st.playerDrops;
    f.medalsOut = st.medalsWon;
    for (int k = 2; k < 16; ++k) f.wins += st.spinsByClass[k];
    f.jackpots = st.jackpotPoolsWon;
    f.jackpotModes = st.jackpotModes;
    f.feverGames = st.feverGames;
    f.ballLifts = st.ballLifts;
    std::memcpy(f.spinsByClass, st.spinsByClass, sizeof f.spinsByClass);
    std::memcpy(f.spinsByPresentation, st.spinsByPresentation, sizeof f.spinsByPresentation);
    f.creditEnd = gameState.credit;
    f.framesUntilBroke = broke;
    return f;
}

std::vector<RunFigures> RunStudy(const SimulationOptions& options, bool progress)
{
    std::vector<RunFigures> runs(static_cast<size_t>(options.studyRuns));
    int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    jobs = std::min(jobs, options.studyRuns);
    int done = 0;
    double hours = 0;
    auto keep = [&](int run, const RunFigures& f) {
        runs[static_cast<size_t>(run)] = f;
        done += 1;
        hours += f.frames / 72000.0;
        Progress(progress, done, options.studyRuns, hours);
    };
#ifndef _WIN32
    if (jobs > 1) {
        std::fflush(nullptr);
        std::vector<int> pipes;
        std::vector<pid_t> workers;
        for (int job = 0; job < jobs; ++job) {
            int ends[2];
            if (pipe(ends) != 0) break;
            const pid_t pid = fork();
            if (pid == 0) {   // the worker: its share of the runs, each as a run number and its figures
                close(ends[0]);
                PlayShare(options, job, jobs, [&](int run, const RunFigures& f) {
                    const int32_t number = run;
                    if (write(ends[1], &number, sizeof number) != sizeof number || write(ends[1], &f, sizeof f) != sizeof f) _exit(1);
                });
                _exit(0);
            }
            close(ends[1]);
            if (pid < 0) {
                close(ends[0]);
                break;
            }
            pipes.push_back(ends[0]);
            workers.push_back(pid);
        }
        // Each record is small enough that a write of it is never split.
        std::vector<pollfd> open;
        for (const int fd : pipes) open.push_back(pollfd{fd, POLLIN, 0});
        while (!open.empty()) {
            if (poll(open.data(), open.size(), -1) < 0) break;
            for (size_t i = 0; i < open.size();) {
                if (open[i].revents == 0) { ++i; continue; }
                int32_t number = -1;
                RunFigures f{};
                if (read(open[i].fd, &number, sizeof number) == sizeof number && read(open[i].fd, &f, sizeof f) == sizeof f &&
                    number >= 0 && number < options.studyRuns) {
                    keep(number, f);
                    ++i;
                } else {
                    close(open[i].fd);
                    open.erase(open.begin() + static_cast<long>(i));
                }
            }
        }
        for (const pid_t pid : workers) waitpid(pid, nullptr, 0);
        if (done == options.studyRuns) return runs;
        std::fprintf(stderr, "vaduvadoz-sim: the workers gave %d of %d runs; the rest are played here\n", done, options.studyRuns);
    }
#endif
    for (int run = 0; run < options.studyRuns; ++run) {
        if (runs[static_cast<size_t>(run)].frames == 0) keep(run, PlayStudyRun(options, options.seed + static_cast<uint32_t>(run)));
    }
    return runs;
}

Summary Summarise(std::vector<double> values)
{
    Summary s{};
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    for (const double v : values) s.mean += v / n;
    for (const double v : values) s.deviation += (v - s.mean) * (v - s.mean);
    s.deviation = values.size() > 1 ? std::sqrt(s.deviation / (n - 1)) : 0;
    auto at = [&](double q) {   // linear between the nearest ranks
        const double place = q * (n - 1);
        const size_t low = static_cast<size_t>(std::floor(place));
        const size_t high = std::min(values.size() - 1, low + 1);
        return values[low] + (values[high] - values[low]) * (place - static_cast<double>(low));
    };
    s.median = at(0.5);
    s.low5 = at(0.05);
    s.high95 = at(0.95);
    return s;
}

std::string FormatStudyCsv(const std::vector<RunFigures>& runs)
{
    std::string out = "seed,frames,medals_in,medals_out,payout_rate,wins,jackpots,jackpot_modes,fever_games,ball_lifts,credit_end,frames_until_broke\n";
    char line[512];
    for (const RunFigures& f : runs) {
        std::snprintf(line, sizeof line, "%u,%" PRId64 ",%" PRId64 ",%" PRId64 ",%.6f,%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 "\n",
                      f.seed, f.frames, f.medalsIn, f.medalsOut, f.PayoutRate(), f.wins, f.jackpots, f.jackpotModes,
                      f.feverGames, f.ballLifts, f.creditEnd, f.framesUntilBroke);
        out += line;
    }
    return out;
}

std::string FormatStudyReport(const SimulationOptions& options, const std::vector<RunFigures>& runs)
{
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "study: %zu runs of %" PRId64 " frames (%.1f minutes), seeds %u..%u\n", runs.size(),
                  options.frames, options.frames * 0.05 / 60, options.seed, options.seed + static_cast<uint32_t>(runs.size()) - 1);
    out += line;
    std::snprintf(line, sizeof line, "%-18s %12s %12s %12s %12s %12s\n", "", "mean", "std dev", "median", "5 %", "95 %");
    out += line;
    auto row = [&](const char* name, double (*of)(const RunFigures&)) {
        std::vector<double> values;
        for (const RunFigures& f : runs) values.push_back(of(f));
        const Summary s = Summarise(values);
        std::snprintf(line, sizeof line, "%-18s %12.4f %12.4f %12.4f %12.4f %12.4f\n", name, s.mean, s.deviation, s.median, s.low5, s.high95);
        out += line;
        return s;
    };
    row("medals in", [](const RunFigures& f) { return static_cast<double>(f.medalsIn); });
    row("medals out", [](const RunFigures& f) { return static_cast<double>(f.medalsOut); });
    const Summary rate = row("payout rate", [](const RunFigures& f) { return f.PayoutRate(); });
    row("wins", [](const RunFigures& f) { return static_cast<double>(f.wins); });
    row("jackpots", [](const RunFigures& f) { return static_cast<double>(f.jackpots); });
    row("fever games", [](const RunFigures& f) { return static_cast<double>(f.feverGames); });
    row("ball lifts", [](const RunFigures& f) { return static_cast<double>(f.ballLifts); });
    row("credit at the end", [](const RunFigures& f) { return static_cast<double>(f.creditEnd); });
    const double half = runs.size() > 1 ? 1.96 * rate.deviation / std::sqrt(static_cast<double>(runs.size())) : 0;
    std::snprintf(line, sizeof line, "payout rate 95 %% confidence interval: %.4f .. %.4f\n", rate.mean - half, rate.mean + half);
    out += line;
    return out;
}
