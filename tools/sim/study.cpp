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

#ifndef _WIN32
// Whole blocks through a pipe: a run's figures are larger than the pipe's atomic size.
bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n <= 0) return false;
        at += n, size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n <= 0) return false;
        at += n, size -= static_cast<size_t>(n);
    }
    return true;
}
#endif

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
    RunFigures f{};
    int64_t jackpotsBefore = 0;
    int32_t poolBefore = 0;
    one.afterFrame = [&](int64_t frame) {
        const GameStats& won = gameWork.stats;
        if (won.jackpotPoolsWon > jackpotsBefore && f.poolsWon < RunFigures::kPoolsKept) f.poolAtJackpot[f.poolsWon++] = poolBefore;
        jackpotsBefore = won.jackpotPoolsWon;
        poolBefore = gameState.jackpotPool;
        if (broke < 0 && options.creditTopUp <= 0 && gameState.credit < kStake) broke = frame + 1;
        if ((frame + 1) % 1200 == 0 && f.minutes < RunFigures::kMinutes) {
            const GameStats& st = gameWork.stats;
            f.creditByMinute[f.minutes] = gameState.credit;
            f.payoutByMinute[f.minutes] = st.playerDrops > 0 ? static_cast<float>(static_cast<double>(st.medalsWon) / st.playerDrops) : 0.0f;
            f.minutes += 1;
        }
    };
    const SimulationResult result = RunSimulation(one);
    const GameStats& st = gameWork.stats;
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
                    if (!WriteAll(ends[1], &number, sizeof number) || !WriteAll(ends[1], &f, sizeof f)) _exit(1);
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
        // A worker that has begun a record finishes it: once a pipe is readable its record is read whole.
        std::vector<pollfd> open;
        for (const int fd : pipes) open.push_back(pollfd{fd, POLLIN, 0});
        while (!open.empty()) {
            if (poll(open.data(), open.size(), -1) < 0) break;
            for (size_t i = 0; i < open.size();) {
                if (open[i].revents == 0) { ++i; continue; }
                int32_t number = -1;
                static RunFigures f;
                if (ReadAll(open[i].fd, &number, sizeof number) && ReadAll(open[i].fd, &f, sizeof f) &&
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
    std::string out = "seed,frames,medals_in,medals_out,payout_rate,wins,jackpots,jackpot_modes,fever_games,ball_lifts,credit_end,frames_until_broke";
    for (int k = 0; k < 16; ++k) out += ",spins_class_" + std::to_string(k - 1);
    for (int k = 0; k < 5; ++k) out += ",spins_presentation_" + std::to_string(k);
    out += ",pools_at_jackpots\n";
    char line[512];
    for (const RunFigures& f : runs) {
        std::snprintf(line, sizeof line, "%u,%" PRId64 ",%" PRId64 ",%" PRId64 ",%.6f,%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 "\n",
                      f.seed, f.frames, f.medalsIn, f.medalsOut, f.PayoutRate(), f.wins, f.jackpots, f.jackpotModes,
                      f.feverGames, f.ballLifts, f.creditEnd, f.framesUntilBroke);
        line[std::strlen(line) - 1] = '\0';   // the row goes on
        out += line;
        for (const int64_t n : f.spinsByClass) out += "," + std::to_string(n);
        for (const int64_t n : f.spinsByPresentation) out += "," + std::to_string(n);
        out += ",";
        for (int j = 0; j < f.poolsWon; ++j) out += (j ? " " : "") + std::to_string(f.poolAtJackpot[j]);
        out += "\n";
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
    std::vector<double> pools;
    for (const RunFigures& f : runs) {
        for (int j = 0; j < f.poolsWon; ++j) pools.push_back(f.poolAtJackpot[j]);
    }
    if (!pools.empty()) {
        const Summary p = Summarise(pools);
        std::snprintf(line, sizeof line, "%-18s %12.4f %12.4f %12.4f %12.4f %12.4f   (%zu jackpots)\n", "pool at a jackpot", p.mean,
                      p.deviation, p.median, p.low5, p.high95, pools.size());
        out += line;
    }
    std::vector<double> broke;
    for (const RunFigures& f : runs) {
        if (f.framesUntilBroke >= 0) broke.push_back(f.framesUntilBroke / 1200.0);
    }
    if (!broke.empty()) {
        const Summary b = Summarise(broke);
        std::snprintf(line, sizeof line, "%-18s %12.4f %12.4f %12.4f %12.4f %12.4f   (%zu of %zu runs ran out)\n", "minutes to broke",
                      b.mean, b.deviation, b.median, b.low5, b.high95, broke.size(), runs.size());
        out += line;
    }
    // Spins by result class and by presentation, summed over the runs.
    static const char* const kClassNames[16] = {"lose", "jackpot feed", "pay 10", "pay 20+JP", "pay 30", "pay 40+JP",
                                                "pay 50", "pay 60+JP", "seven 777", "pay 80+JP", "pay 90", "ball lift",
                                                "board step", "big odds up", "odds shuffle", "fever"};
    static const char* const kPresentationNames[5] = {"plain", "reach", "revival", "line shift", "press challenge"};
    int64_t spins = 0;
    for (const RunFigures& f : runs) {
        for (const int64_t n : f.spinsByClass) spins += n;
    }
    std::snprintf(line, sizeof line, "spins %" PRId64 " in all, per run by class (mean):", spins);
    out += line;
    for (int k = 0; k < 16; ++k) {
        double sum = 0;
        for (const RunFigures& f : runs) sum += static_cast<double>(f.spinsByClass[k]);
        std::snprintf(line, sizeof line, "%s %s %.2f", k % 4 == 0 ? "\n   " : ",", kClassNames[k], sum / std::max<size_t>(1, runs.size()));
        out += line;
    }
    out += "\n   by presentation (mean):";
    for (int k = 0; k < 5; ++k) {
        double sum = 0;
        for (const RunFigures& f : runs) sum += static_cast<double>(f.spinsByPresentation[k]);
        std::snprintf(line, sizeof line, "%s %s %.2f", k ? "," : "", kPresentationNames[k], sum / std::max<size_t>(1, runs.size()));
        out += line;
    }
    out += "\n";
    const double half = runs.size() > 1 ? 1.96 * rate.deviation / std::sqrt(static_cast<double>(runs.size())) : 0;
    std::snprintf(line, sizeof line, "payout rate 95 %% confidence interval: %.4f .. %.4f\n", rate.mean - half, rate.mean + half);
    out += line;
    return out;
}

std::string FormatStudySeries(const std::vector<RunFigures>& runs)
{
    int minutes = 0;
    for (const RunFigures& f : runs) minutes = std::max(minutes, f.minutes);
    std::string out = "minute";
    for (const RunFigures& f : runs) out += ",credit_" + std::to_string(f.seed);
    for (const RunFigures& f : runs) out += ",payout_rate_" + std::to_string(f.seed);
    out += "\n";
    char cell[64];
    for (int m = 0; m < minutes; ++m) {
        out += std::to_string(m + 1);
        for (const RunFigures& f : runs) out += m < f.minutes ? "," + std::to_string(f.creditByMinute[m]) : ",";
        for (const RunFigures& f : runs) {
            std::snprintf(cell, sizeof cell, ",%.6f", m < f.minutes ? f.payoutByMinute[m] : 0.0f);
            out += m < f.minutes ? cell : ",";
        }
        out += "\n";
    }
    return out;
}

std::string FormatStudyChart(const SimulationOptions& options, const std::vector<RunFigures>& runs)
{
    // Two panels: the credit of every run against simulated time with the
    // median and the 5-95 % band, and a histogram of the payout rates.
    constexpr double kWidth = 900, kPlotLeft = 80, kPlotRight = 860, kTop = 60, kCurveBottom = 360, kHistTop = 430, kHistBottom = 620;
    int minutes = 0;
    double highest = 1;
    for (const RunFigures& f : runs) {
        minutes = std::max(minutes, f.minutes);
        for (int m = 0; m < f.minutes; ++m) highest = std::max(highest, static_cast<double>(f.creditByMinute[m]));
    }
    auto x = [&](double minute) { return kPlotLeft + (kPlotRight - kPlotLeft) * (minutes > 0 ? minute / minutes : 0); };
    auto y = [&](double credit) { return kCurveBottom - (kCurveBottom - kTop) * credit / highest; };
    std::string out;
    char buf[512];
    auto add = [&](const char* format, auto... args) {
        std::snprintf(buf, sizeof buf, format, args...);
        out += buf;
    };
    add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"680\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n", kWidth);
    std::string script;
    for (const ScriptedKey& k : options.keys) script += (script.empty() ? "" : " ") + std::to_string(k.virtualKey);
    add("<text x=\"%.0f\" y=\"24\" font-size=\"16\" text-anchor=\"middle\">Credit of %zu runs over %.1f simulated hours "
        "(keys %s%s)</text>\n", kWidth / 2, runs.size(), minutes / 60.0, script.empty() ? "none" : script.c_str(),
        options.aim == AimMode::Sweep ? ", aim sweep" : "");
    // Axes and labels.
    add("<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"black\"/>\n", kPlotLeft, kCurveBottom, kPlotRight, kCurveBottom);
    add("<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"black\"/>\n", kPlotLeft, kTop, kPlotLeft, kCurveBottom);
    const int step = minutes > 600 ? 120 : minutes > 120 ? 60 : 10;
    for (int m = 0; m <= minutes; m += step) {
        add("<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n", x(m), kCurveBottom + 16,
            (minutes > 120 ? std::to_string(m / 60) + " h" : std::to_string(m) + " min").c_str());
    }
    add("<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">simulated time</text>\n", (kPlotLeft + kPlotRight) / 2, kCurveBottom + 34);
    for (int i = 0; i <= 4; ++i) {
        add("<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%.0f</text>\n", kPlotLeft - 6, y(highest * i / 4) + 4, highest * i / 4);
    }
    add("<text x=\"20\" y=\"%.0f\" transform=\"rotate(-90 20 %.0f)\" text-anchor=\"middle\">credit (medals)</text>\n",
        (kTop + kCurveBottom) / 2, (kTop + kCurveBottom) / 2);
    // The band, then every run, then the median.
    std::vector<Summary> atMinute;
    for (int m = 0; m < minutes; ++m) {
        std::vector<double> credits;
        for (const RunFigures& f : runs) if (m < f.minutes) credits.push_back(f.creditByMinute[m]);
        atMinute.push_back(Summarise(credits));
    }
    if (!atMinute.empty()) {
        out += "<polygon class=\"band\" fill=\"#9ecae1\" fill-opacity=\"0.5\" points=\"";
        for (int m = 0; m < minutes; ++m) add("%.1f,%.1f ", x(m + 1), y(atMinute[m].high95));
        for (int m = minutes - 1; m >= 0; --m) add("%.1f,%.1f ", x(m + 1), y(atMinute[m].low5));
        out += "\"/>\n";
    }
    for (const RunFigures& f : runs) {
        add("<polyline class=\"run\" data-seed=\"%u\" fill=\"none\" stroke=\"#888\" stroke-opacity=\"0.4\" points=\"", f.seed);
        for (int m = 0; m < f.minutes; ++m) add("%.1f,%.1f ", x(m + 1), y(f.creditByMinute[m]));
        out += "\"/>\n";
    }
    out += "<polyline class=\"median\" fill=\"none\" stroke=\"#08519c\" stroke-width=\"2\" points=\"";
    for (int m = 0; m < minutes; ++m) add("%.1f,%.1f ", x(m + 1), y(atMinute[m].median));
    out += "\"/>\n";
    // The payout rates' histogram: 20 bins from 0 to the largest rate.
    double top = 0.01;
    for (const RunFigures& f : runs) top = std::max(top, f.PayoutRate());
    int bins[20] = {};
    for (const RunFigures& f : runs) bins[std::min(19, static_cast<int>(f.PayoutRate() / top * 20))] += 1;
    const int most = std::max(1, *std::max_element(bins, bins + 20));
    const double binWidth = (kPlotRight - kPlotLeft) / 20;
    for (int b = 0; b < 20; ++b) {
        const double h = (kHistBottom - kHistTop) * bins[b] / most;
        add("<rect class=\"bin\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#3182bd\"/>\n",
            kPlotLeft + b * binWidth + 1, kHistBottom - h, binWidth - 2, h);
    }
    add("<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"black\"/>\n", kPlotLeft, kHistBottom, kPlotRight, kHistBottom);
    for (int i = 0; i <= 4; ++i) {
        add("<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%.2f</text>\n", kPlotLeft + (kPlotRight - kPlotLeft) * i / 4, kHistBottom + 16, top * i / 4);
    }
    add("<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">payout rate (medals out / medals in)</text>\n",
        (kPlotLeft + kPlotRight) / 2, kHistBottom + 34);
    add("<text x=\"20\" y=\"%.0f\" transform=\"rotate(-90 20 %.0f)\" text-anchor=\"middle\">runs</text>\n",
        (kHistTop + kHistBottom) / 2, (kHistTop + kHistBottom) / 2);
    out += "</svg>\n";
    return out;
}
