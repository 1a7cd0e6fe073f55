// study.cpp - the payout study: worker processes, each playing every N-th run
// from a fresh state, their figures gathered by run number.
#include "tools/sim/study.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>


#include "engine/platform/system/utf8.h"
#include "game/rules/game_state.h"

namespace {

// RunFigures' broke mark is set against this: the first frame that ends with credit below one
// stake.
constexpr int64_t kStake = 1;   // a drop costs one medal of credit

// Runs `first`, `first + step`, ... of the study, one after another, giving
// each to `emit` while it takes them.
template <typename Emit>
void PlayShare(const SimulationOptions& options, int first, int step, Emit emit)
{
    // Shares interleave, so with 3 workers and 10 runs worker 1 plays runs 1, 4 and 7. The seed
    // depends on the run number alone, so splitting the study among more or fewer workers gives
    // each run the same seed.
    for (int run = first; run < options.studyRuns; run += step) {
        if (!emit(run, PlayStudyRun(options, options.seed + static_cast<uint32_t>(run)))) return;
    }
}

// What a worker sends for each run: its number and its figures.
struct RunRecord {
    // A record travels as raw bytes and is read back with memcpy, so it and RunFigures must stay
    // trivially copyable: no strings, vectors or pointers.
    int32_t run;
    RunFigures figures;
};

// The progress line on a terminal: runs done, simulated hours, and the time
// left at the pace so far.
void Progress(bool shown, int done, int total, double simulatedHours, std::chrono::steady_clock::time_point start)
{
    // The early return also keeps the clock and the text work out of runs whose progress is not
    // shown.
    if (!shown) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string left = "time left unknown yet";
    if (done == total) {
        left = "done in " + std::to_string(static_cast<long>(std::lround(elapsed))) + " s";
    } else if (done > 0) {
        // The pace is wall time over finished runs, so parallel workers are already counted in it.
        // 10 of 40 runs done in 30 s leaves 3 * 30 = 90 s, printed as "1 min 30 s".
        const long seconds = std::lround(elapsed / done * (total - done));
        left = "about " + (seconds >= 60 ? std::to_string(seconds / 60) + " min " : std::string()) +
               std::to_string(seconds % 60) + " s left";
    }
    // The carriage return rewrites the same terminal line and the escape at the end erases what a
    // longer earlier text left behind. The line break comes only with the last run.
    std::fprintf(stderr, "\rstudy: %d / %d runs done, %.1f simulated hours, %s\033[K", done, total, simulatedHours,
                 left.c_str());
    if (done == total) std::fputc('\n', stderr);
}

}  // namespace

// The returned function holds its own copy of the options, so it stays valid after the caller's
// are gone. The worker's job number becomes the first run and the worker count the step, which
// makes the shares disjoint and together complete.
WorkerWork StudyWork(const SimulationOptions& options)
{
    return [options](WorkerShare share, const WorkerSend& send) {
        PlayShare(options, share.job, share.count, [&](int run, const RunFigures& f) {
            RunRecord record{};
            record.run = run;
            record.figures = f;
            // The result of send goes back to PlayShare as it is: false ends this worker's share
            // early.
            return send(&record);
        });
    };
}

// RunRecord is private to this source file, so a caller that needs the size of what StudyWork
// sends gets it here. It must equal the size RunStudy hands to PlatformRunWorkers.
size_t StudyRecordSize()
{
    return sizeof(RunRecord);
}

// Plays one run in this process and collects its figures from two places: samples taken by the
// afterFrame callback while it plays, and totals read from the game's global state once it has
// ended. Because that state is global, runs in one process must follow one another.
RunFigures PlayStudyRun(const SimulationOptions& options, uint32_t seed)
{
    // Work on a copy: the seed is this run's own, and the save and journal paths are dropped
    // because every run of the study would otherwise share them. Load path, keys and aim stay, so
    // the runs differ by seed only.
    SimulationOptions one = options;
    one.seed = seed;
    one.savePath = NativePath();
    one.recordPath = NativePath();
    one.studyRuns = 0;
    // Stays -1 when the credit never falls below the stake; the report counts only values from 0
    // up.
    int64_t broke = -1;
    RunFigures f{};
    int64_t jackpotsBefore = 0;
    int32_t poolBefore = 0;
    // This replaces any afterFrame the caller had set. It captures locals by reference, which
    // holds because RunSimulation is called within this function.
    one.afterFrame = [&](int64_t frame) {
        const GameStats& won = gameWork.stats;
        // A jackpot shows as a rise of the counter since the last frame. The pool stored is the
        // one seen at the end of the frame before, so poolBefore must be updated after this test,
        // not ahead of it. Past kPoolsKept no more pools are stored, though f.jackpots still
        // counts those wins.
        if (won.jackpotPoolsWon > jackpotsBefore && f.poolsWon < RunFigures::kPoolsKept) f.poolAtJackpot[f.poolsWon++] = poolBefore;
        jackpotsBefore = won.jackpotPoolsWon;
        poolBefore = gameState.jackpotPool;
        // Only the first such frame is kept, as a count of frames played (frame 0 gives 1); later
        // winnings do not clear it. With top-ups on, the mark is never set.
        if (broke < 0 && options.creditTopUp <= 0 && gameState.credit < kStake) broke = frame + 1;
        // A frame is 0.05 s, so 1200 make a minute. The first sample falls after frame 1199 and
        // lands in index 0; a run of 3000 frames leaves two samples, and its last half minute has
        // none. After kMinutes samples the curve stops while the run goes on.
        if ((frame + 1) % 1200 == 0 && f.minutes < RunFigures::kMinutes) {
            const GameStats& st = gameWork.stats;
            f.creditByMinute[f.minutes] = gameState.credit;
            // This is the rate since the start of the run, not of the minute alone. Before the
            // first drop it is 0, which avoids dividing by zero.
            f.payoutByMinute[f.minutes] = st.playerDrops > 0 ? static_cast<float>(static_cast<double>(st.medalsWon) / st.playerDrops) : 0.0f;
            f.minutes += 1;
        }
    };
    const SimulationResult result = RunSimulation(one);
    // The totals must be read here, before another run in this process overwrites the global
    // state.
    const GameStats& st = gameWork.stats;
    f.seed = seed;
    f.frames = result.framesRun;
    f.medalsIn = st.playerDrops;
    f.medalsOut = st.medalsWon;
    // Indices 0 and 1, which the report names "lose" and "jackpot feed", are not counted as wins.
    for (int k = 2; k < 16; ++k) f.wins += st.spinsByClass[k];
    f.jackpots = st.jackpotPoolsWon;
    f.jackpotModes = st.jackpotModes;
    f.feverGames = st.feverGames;
    f.ballLifts = st.ballLifts;
    // The byte count comes from the destination, so the arrays in GameStats and RunFigures must
    // agree in element type and length.
    std::memcpy(f.spinsByClass, st.spinsByClass, sizeof f.spinsByClass);
    std::memcpy(f.spinsByPresentation, st.spinsByPresentation, sizeof f.spinsByPresentation);
    f.creditEnd = gameState.credit;
    f.framesUntilBroke = broke;
    return f;
}

// Fills one slot per run number, so the result is in seed order however the workers finish.
// Workers come first; whatever they did not deliver is then played in this process with the same
// seeds.
std::vector<RunFigures> RunStudy(const SimulationOptions& options, bool progress)
{
    // The slots start with frames at 0, and that marks a run whose figures have not arrived yet.
    std::vector<RunFigures> runs(static_cast<size_t>(options.studyRuns));
    // hardware_concurrency may return 0 when the core count is unknown, hence the floor of one.
    // More workers than runs would leave some with nothing to play.
    int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    jobs = std::min(jobs, options.studyRuns);
    int done = 0;
    double hours = 0;
    const auto start = std::chrono::steady_clock::now();
    Progress(progress, done, options.studyRuns, hours, start);
    auto keep = [&](int run, const RunFigures& f) {
        runs[static_cast<size_t>(run)] = f;
        done += 1;
        // 72000 frames of 0.05 s are one simulated hour.
        hours += f.frames / 72000.0;
        Progress(progress, done, options.studyRuns, hours, start);
    };
    if (jobs > 1) {
        const int workers = PlatformRunWorkers(jobs, sizeof(RunRecord), StudyWork(options), [&](const void* data) {
            // The bytes are copied into a local record because a void pointer promises no
            // alignment for RunRecord.
            RunRecord record;
            std::memcpy(&record, data, sizeof record);
            // The run number is checked before it is used as an index, and a second record for a
            // run already filled is ignored, so done counts each run once.
            if (record.run >= 0 && record.run < options.studyRuns && runs[static_cast<size_t>(record.run)].frames == 0) {
                keep(record.run, record.figures);
            }
        });
        if (done == options.studyRuns) return runs;
        // If no worker ran at all, the loop below takes over without a message.
        if (workers > 0) {
            std::fprintf(stderr, "vaduvadoz-sim: the workers gave %d of %d runs; the rest are played here\n", done,
                         options.studyRuns);
        }
    }
    // With a single job this loop plays the whole study; after workers it plays only the gaps.
    for (int run = 0; run < options.studyRuns; ++run) {
        if (runs[static_cast<size_t>(run)].frames == 0) keep(run, PlayStudyRun(options, options.seed + static_cast<uint32_t>(run)));
    }
    return runs;
}

// Takes the values by copy because it sorts them. An empty list gives all zeros. For 1, 2, 3, 4
// the mean and median are 2.5, the deviation is the root of 5/3, about 1.29, and the 5 and 95 %
// points are 1.15 and 3.85.
Summary Summarise(std::vector<double> values)
{
    Summary s{};
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    for (const double v : values) s.mean += v / n;
    for (const double v : values) s.deviation += (v - s.mean) * (v - s.mean);
    // Dividing by n - 1 gives the sample deviation; a single value would divide by zero, so it
    // gets 0.
    s.deviation = values.size() > 1 ? std::sqrt(s.deviation / (n - 1)) : 0;
    auto at = [&](double q) {   // linear between the nearest ranks
        const double place = q * (n - 1);
        const size_t low = static_cast<size_t>(std::floor(place));
        // The cap keeps the upper neighbour inside the list when the place falls on the last
        // value, as it does with just one value.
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
    // The column number is the array index less one, so index 0 is headed spins_class_-1.
    for (int k = 0; k < 16; ++k) out += ",spins_class_" + std::to_string(k - 1);
    for (int k = 0; k < 5; ++k) out += ",spins_presentation_" + std::to_string(k);
    out += ",pools_at_jackpots\n";
    char line[512];
    for (const RunFigures& f : runs) {
        // The order here must follow the header's first twelve columns.
        std::snprintf(line, sizeof line, "%u,%" PRId64 ",%" PRId64 ",%" PRId64 ",%.6f,%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%" PRId64 "\n",
                      f.seed, f.frames, f.medalsIn, f.medalsOut, f.PayoutRate(), f.wins, f.jackpots, f.jackpotModes,
                      f.feverGames, f.ballLifts, f.creditEnd, f.framesUntilBroke);
        line[std::strlen(line) - 1] = '\0';   // the row goes on
        out += line;
        for (const int64_t n : f.spinsByClass) out += "," + std::to_string(n);
        for (const int64_t n : f.spinsByPresentation) out += "," + std::to_string(n);
        out += ",";
        // The pools are parted by spaces, not commas, so a row keeps its 34 columns whatever the
        // number of jackpots.
        for (int j = 0; j < f.poolsWon; ++j) out += (j ? " " : "") + std::to_string(f.poolAtJackpot[j]);
        out += "\n";
    }
    return out;
}

// Each row reduces one figure over all runs with Summarise. The rows on pools and on running out
// appear only when there is something to sum up.
std::string FormatStudyReport(const SimulationOptions& options, const std::vector<RunFigures>& runs)
{
    std::string out;
    char line[512];
    std::snprintf(line, sizeof line, "study: %zu runs of %" PRId64 " frames (%.1f minutes), seeds %u..%u\n", runs.size(),
                  options.frames, options.frames * 0.05 / 60, options.seed, options.seed + static_cast<uint32_t>(runs.size()) - 1);
    out += line;
    out += "script: " + (options.scriptText.empty() ? std::string("none (no keys)") : options.scriptText) + "\n";
    std::snprintf(line, sizeof line, "%-18s %12s %12s %12s %12s %12s\n", "", "mean", "std dev", "median", "5 %", "95 %");
    out += line;
    // Lambdas without captures convert to the plain function pointer taken here. The summary is
    // returned so that the payout rate's can serve the confidence interval at the end.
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
    // All stored pools go into one list, so a run with many jackpots weighs more than a run with
    // one.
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
    // Runs that never ran out are left out, so the mean speaks only for those that did; the counts
    // at the end of the row show how many that is.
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
    // Both name tables are matched to the counters by index, so their order must follow that of
    // the arrays in RunFigures.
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
        // A new line starts at every fourth class. The divisor is at least 1, so an empty study
        // prints zeros.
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
    // Normal approximation: a deviation of 0.10 over 100 runs gives 1.96 * 0.10 / 10 = 0.0196 to
    // each side. With one run there is no spread to go by, and both ends equal the mean.
    const double half = runs.size() > 1 ? 1.96 * rate.deviation / std::sqrt(static_cast<double>(runs.size())) : 0;
    std::snprintf(line, sizeof line, "payout rate 95 %% confidence interval: %.4f .. %.4f\n", rate.mean - half, rate.mean + half);
    out += line;
    return out;
}

// The table is as long as the longest run; a shorter run leaves its later cells empty, so the
// columns stay aligned. All credit columns come first, then all rate columns, in header and rows
// alike.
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
            // The bound is tested before payoutByMinute is read; the 0 that stands in is formatted
            // but not added.
            std::snprintf(cell, sizeof cell, ",%.6f", m < f.minutes ? f.payoutByMinute[m] : 0.0f);
            out += m < f.minutes ? cell : ",";
        }
        out += "\n";
    }
    return out;
}

namespace {

// Text as XML character data. A --load path may hold any byte: the markup's
// own characters are escaped, and control characters and bytes that are not
// UTF-8 (which no XML reader takes) become '?'.
std::string XmlText(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t length = 1;
            // A failed decode gives one "?" and still moves on by length, which must be at least 1
            // for the loop to end.
            out += DecodeUtf8(text, i, length) >= 0 ? text.substr(i, length) : "?";
            i += length;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // Tabs and line breaks count as control characters here and become "?" too.
        default: out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
        }
        ++i;
    }
    return out;
}

// A tick step of 1, 2 or 5 times a power of ten giving at most `ticks` steps over range.
double NiceStep(double range, int ticks)
{
    // Written this way round, the test also catches NaN, and it keeps zero away from log10.
    if (!(range > 0)) return 1;
    const double rough = range / ticks;
    // A range of 730 in 5 ticks gives a rough step of 146 and a power of 100; 100 is too small, so
    // the step is 200. A rough step of 700 passes 500 and ends at 1000.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= rough) return m * power;
    }
    return 10 * power;
}

}  // namespace

std::string FormatStudyChart(const SimulationOptions& options, const std::vector<RunFigures>& runs)
{
    // Two panels: every run's curve against simulated time with the median
    // and the 5-95 % band, and a histogram of the runs' payout rates. The
    // curve is the credit; where --credit tops it up the credit says nothing,
    // and the curve is the payout rate so far instead.
    constexpr double kWidth = 900, kHeight = 700, kLeft = 80, kRight = 860, kTop = 70, kCurveBottom = 370,
                     kHistTop = 440, kHistBottom = 640;
    const bool rates = options.creditTopUp > 0;
    auto value = [&](const RunFigures& f, int m) {
        return rates ? static_cast<double>(f.payoutByMinute[m]) : static_cast<double>(f.creditByMinute[m]);
    };
    int minutes = 0;
    double highest = 0;
    for (const RunFigures& f : runs) {
        minutes = std::max(minutes, f.minutes);
        for (int m = 0; m < f.minutes; ++m) highest = std::max(highest, value(f, m));
    }
    const double valueStep = NiceStep(highest, 5);
    // The axis ends on a whole step: 730 with steps of 200 gives 800. When all values are 0 the
    // step and the top are both 1, so y never divides by zero.
    const double valueTop = std::max(valueStep, std::ceil(highest / valueStep) * valueStep);
    auto x = [&](double minute) { return kLeft + (kRight - kLeft) * (minutes > 0 ? minute / minutes : 0); };
    // SVG's y grows downwards, so larger values are subtracted from the panel's bottom.
    auto y = [&](double v) { return kCurveBottom - (kCurveBottom - kTop) * v / valueTop; };

    std::string out;
    char buf[512];
    auto add = [&](const char* format, auto... args) {
        // Output beyond the buffer is cut, and nothing is escaped here. Text of unknown length or
        // content, such as the script, therefore goes through label, which appends it outside the
        // buffer.
        std::snprintf(buf, sizeof buf, format, args...);
        out += buf;
    };
    auto label = [&](double lx, double ly, const char* anchor, const std::string& text) {
        add("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">", lx, ly, anchor);
        out += XmlText(text) + "</text>\n";
    };
    auto line = [&](double x1, double y1, double x2, double y2, const char* stroke) {
        add("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\"/>\n", x1, y1, x2, y2, stroke);
    };
    auto sideLabel = [&](double top, double bottom, const char* text) {
        add("<text x=\"22\" y=\"%.0f\" transform=\"rotate(-90 22 %.0f)\" text-anchor=\"middle\">%s</text>\n",
            (top + bottom) / 2, (top + bottom) / 2, text);
    };
    add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" "
        "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
        kWidth, kHeight, kWidth, kHeight);
    // Part hours are cut to four characters, not rounded: 100 minutes print as 1.66.
    const std::string hours = minutes % 60 == 0 ? std::to_string(minutes / 60) : std::to_string(minutes / 60.0).substr(0, 4);
    add("<text x=\"%.0f\" y=\"24\" font-size=\"16\" text-anchor=\"middle\">%s of %zu runs over %s simulated hour%s</text>\n",
        kWidth / 2, rates ? "Payout rate" : "Credit", runs.size(), hours.c_str(), minutes == 60 ? "" : "s");
    label(kWidth / 2, 44, "middle", "script: " + (options.scriptText.empty() ? "none (no keys)" : options.scriptText));

    // The curves' panel: grid and axes.
    for (double v = 0; v <= valueTop + valueStep / 2; v += valueStep) {
        line(kLeft, y(v), kRight, y(v), v == 0 ? "black" : "#e0e0e0");
        add("<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", kLeft - 6, y(v) + 4,
            rates ? (std::to_string(static_cast<int>(std::lround(v * 100))) + " %").c_str()
                  : std::to_string(std::lround(v)).c_str());
    }
    line(kLeft, kTop, kLeft, kCurveBottom, "black");
    // Minutes up to two hours, hours beyond.
    int timeStep = 1;
    // Takes the first step that fits at most 8 times into the time span: 480 minutes pass 30,
    // which fits 16 times, and settle on 60. Longer spans than the table allows for keep 1440.
    for (const int candidate : {1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720, 1440}) {
        timeStep = candidate;
        if (minutes / candidate <= 8) break;
    }
    for (int m = 0; m <= minutes; m += timeStep) {
        line(x(m), kCurveBottom, x(m), kCurveBottom + 4, "black");
        label(x(m), kCurveBottom + 18, "middle", minutes > 120 ? std::to_string(m / 60) + " h" : std::to_string(m) + " min");
    }
    label((kLeft + kRight) / 2, kCurveBottom + 36, "middle", "simulated time");
    sideLabel(kTop, kCurveBottom, rates ? "payout rate so far (out / in)" : "credit (medals)");

    // The band, then every run, then the median over them.
    std::vector<Summary> atMinute;
    for (int m = 0; m < minutes; ++m) {
        std::vector<double> values;
        // Only runs that lasted this long count, so with runs of unequal length later minutes rest
        // on fewer values. The longest run supplies at least one.
        for (const RunFigures& f : runs) if (m < f.minutes) values.push_back(value(f, m));
        atMinute.push_back(Summarise(values));
    }
    if (!atMinute.empty()) {
        out += "<polygon class=\"band\" fill=\"#9ecae1\" fill-opacity=\"0.6\" points=\"";
        // The outline runs left to right along the 95 % points and back along the 5 % points.
        // Sample m was taken at the end of minute m + 1, hence the shift in x.
        for (int m = 0; m < minutes; ++m) add("%.1f,%.1f ", x(m + 1), y(atMinute[m].high95));
        for (int m = minutes - 1; m >= 0; --m) add("%.1f,%.1f ", x(m + 1), y(atMinute[m].low5));
        out += "\"/>\n";
    }
    // SVG paints in document order, so the thin curves cover the band and the median, written
    // last, stays visible over them.
    for (const RunFigures& f : runs) {
        add("<polyline class=\"run\" data-seed=\"%u\" fill=\"none\" stroke=\"#666\" stroke-opacity=\"0.35\" points=\"", f.seed);
        for (int m = 0; m < f.minutes; ++m) add("%.1f,%.1f ", x(m + 1), y(value(f, m)));
        out += "\"/>\n";
    }
    out += "<polyline class=\"median\" fill=\"none\" stroke=\"#08519c\" stroke-width=\"2.5\" points=\"";
    for (int m = 0; m < minutes; ++m) add("%.1f,%.1f ", x(m + 1), y(atMinute[m].median));
    out += "\"/>\n";
    // The key.
    add("<rect x=\"%.0f\" y=\"%.0f\" width=\"18\" height=\"10\" fill=\"#9ecae1\" fill-opacity=\"0.6\"/>\n", kRight - 250, kTop - 16);
    label(kRight - 226, kTop - 7, "start", "5-95 %");
    line(kRight - 170, kTop - 11, kRight - 152, kTop - 11, "#08519c");
    label(kRight - 146, kTop - 7, "start", "median");
    line(kRight - 90, kTop - 11, kRight - 72, kTop - 11, "#999");
    label(kRight - 66, kTop - 7, "start", "each run");

    // The payout rates' histogram: 20 bins over the rates' range, widened to whole twentieths.
    constexpr int kBins = 20;
    double low = 1e300, high = -1e300;
    for (const RunFigures& f : runs) {
        low = std::min(low, f.PayoutRate());
        high = std::max(high, f.PayoutRate());
    }
    // Without runs the two sentinels would still be in place and spoil the arithmetic below.
    if (runs.empty()) low = high = 0;
    low = std::floor(low * 20) / 20;
    // Rates from 0.87 to 1.02 give a range of 0.85 to 1.05 and bins of 0.01. The minimum width of
    // 0.05 matters when all rates are equal and fall on a twentieth, as the bin formula divides by
    // the width.
    high = std::max(low + 0.05, std::ceil(high * 20) / 20);
    int bins[kBins] = {};
    for (const RunFigures& f : runs) {
        // A rate equal to high computes to bin 20; the clamp puts it into the last one, 19.
        bins[std::clamp(static_cast<int>((f.PayoutRate() - low) / (high - low) * kBins), 0, kBins - 1)] += 1;
    }
    const int most = std::max(1, *std::max_element(bins, bins + kBins));
    // Runs are whole, so the grid never goes below steps of 1: for a tallest bin of 2 NiceStep
    // alone would give 0.5.
    const double countStep = std::max(1.0, NiceStep(most, 4));
    const double countTop = std::ceil(most / countStep) * countStep;
    auto hy = [&](double count) { return kHistBottom - (kHistBottom - kHistTop) * count / countTop; };
    for (double c = 0; c <= countTop + countStep / 2; c += countStep) {
        line(kLeft, hy(c), kRight, hy(c), c == 0 ? "black" : "#e0e0e0");
        label(kLeft - 6, hy(c) + 4, "end", std::to_string(std::lround(c)));
    }
    line(kLeft, kHistTop, kLeft, kHistBottom, "black");
    const double binWidth = (kRight - kLeft) / kBins;
    for (int b = 0; b < kBins; ++b) {
        // Each bar is narrowed by one unit on either side to leave a gap. Empty bins are written
        // too, with height 0.
        add("<rect class=\"bin\" data-runs=\"%d\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#3182bd\"/>\n",
            bins[b], kLeft + b * binWidth + 1, hy(bins[b]), binWidth - 2, hy(0) - hy(bins[b]));
    }
    const double rateStep = NiceStep(high - low, 8);
    // Ticks start at the first multiple of the step within the range. The small tolerances keep a
    // tick that lies exactly on either end from being lost to rounding: 0.85 to 1.05 gets ticks at
    // 85, 90, 95, 100 and 105 %.
    for (double r = std::ceil(low / rateStep - 1e-9) * rateStep; r <= high + 1e-9; r += rateStep) {
        const double rx = kLeft + (kRight - kLeft) * (r - low) / (high - low);
        line(rx, kHistBottom, rx, kHistBottom + 4, "black");
        label(rx, kHistBottom + 18, "middle", std::to_string(static_cast<int>(std::lround(r * 100))) + " %");
    }
    label((kLeft + kRight) / 2, kHistBottom + 36, "middle", "payout rate of a run (medals out / medals in)");
    sideLabel(kHistTop, kHistBottom, "runs");
    out += "</svg>\n";
    return out;
}
