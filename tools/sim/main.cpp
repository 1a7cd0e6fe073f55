// vaduvadoz-sim - runs the game's rules headless and reports what happened.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/file/folders.h"
#include "engine/file/whole_file.h"
#include "game/record/save_file.h"
#include "game/rules/game_state.h"
#include "tools/sim/simulation.h"
#include "tools/sim/study.h"

// Picks the job the options ask for and does just that one. They are tried in this order: help,
// printing a save's fields, a drawn run, a worker's share of a study, a whole study, a plain run.
// The order decides when options are combined: --picture together with --study draws a single run.
// Reports go to stdout and complaints to stderr, so a report can be redirected cleanly.
int main(int originalCount, char** originalWords)
{
    CommandLine line(originalCount, originalWords);
    int argc = line.Count();
    char** argv = line.Words();
    WorkerShare share;
    const bool worker = PlatformWorkerShare(argc, argv, share);   // a study's worker started as its own program
    // All words are searched before any parsing, so --help works even beside an option that would
    // be rejected.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(kSimulationUsage, stdout);
            return 0;
        }
    }
    SimulationOptions options;
    std::string error;
    if (!ParseSimulationArguments(argc, argv, options, error)) {
        std::fprintf(stderr, "vaduvadoz-sim: %s\n%s", TerminalText(error).c_str(), kSimulationUsage);
        return 2;
    }
    // Checked before any job starts, so a long run does not end only to find that its output path
    // is a folder. The command line itself was well formed, hence status 1 and not 2.
    if (!SimulationFilesAreFiles(options, error)) {
        std::fprintf(stderr, "vaduvadoz-sim: %s\n", TerminalText(error).c_str());
        return 1;
    }
    if (!options.fieldsPath.empty()) {
        if (!LoadGameStateFile(GamePathOf(options.fieldsPath))) {
            std::fprintf(stderr, "vaduvadoz-sim: cannot open %s\n", TerminalText(options.fieldsPath.Utf8()).c_str());
            return 1;
        }
        std::fputs(FormatSaveFields(gameState).c_str(), stdout);
        return 0;
    }
    if (!options.picturePath.empty()) {
        const SimulationResult result = RunSimulationDrawn(options, error);
        if (!error.empty()) {
            std::fprintf(stderr, "vaduvadoz-sim: %s\n", TerminalText(error).c_str());
            return 1;
        }
        std::fputs(FormatSimulationReport(options, result).c_str(), stdout);
        // An empty savePath means no save was asked for, which is a success; otherwise the status
        // follows whether the save was written.
        return (options.savePath.empty() || result.saved) ? 0 : 1;
    }
    // A worker's command line must carry the study's options; without --study there are no runs to
    // serve, and that counts as a wrong command line.
    if (worker) return options.studyRuns > 0 ? PlatformServeWorker(share, StudyRecordSize(), StudyWork(options)) : 2;
    if (options.studyRuns > 0) {
        PlatformAllowWorkerStarts();
        if (!options.loadPath.empty() && !LoadGameStateFile(GamePathOf(options.loadPath))) {   // every run would fail on it
            std::fprintf(stderr, "vaduvadoz-sim: cannot open %s\n", TerminalText(options.loadPath.Utf8()).c_str());
            return 1;
        }
        const std::vector<RunFigures> runs = RunStudy(options, StandardErrorIsTerminal());
        std::fputs(FormatStudyReport(options, runs).c_str(), stdout);
        bool written = true;
        // Each written beside its place and renamed over it: a full disk names
        // every file it cost and leaves the earlier ones as they were.
        auto write = [&](const NativePath& path, const std::string& text) {
            if (path.empty()) return;
            if (!ReplaceWholeFile(GamePathOf(path), text.data(), static_cast<int64_t>(text.size()))) {
                std::fprintf(stderr, "vaduvadoz-sim: cannot write %s: %s\n", TerminalText(path.Utf8()).c_str(), std::strerror(errno));
                // The flag only ever goes from true to false, so one failed file does not stop the
                // others from being tried, yet still gives status 1.
                written = false;
            }
        };
        write(options.csvPath, FormatStudyCsv(runs));
        write(options.seriesPath, FormatStudySeries(runs));
        write(options.chartPath, FormatStudyChart(options, runs));
        return written ? 0 : 1;
    }
    const SimulationResult result = RunSimulation(options);
    if (!result.runError.empty()) {
        std::fprintf(stderr, "vaduvadoz-sim: %s\n", TerminalText(result.runError).c_str());
        return 1;
    }
    // Reached only when the run had no error, so this message is a remark and leaves the exit
    // status alone.
    if (!result.journalMessage.empty()) std::fprintf(stderr, "vaduvadoz-sim: %s\n", TerminalText(result.journalMessage).c_str());
    std::fputs(FormatSimulationReport(options, result).c_str(), stdout);
    return (options.savePath.empty() || result.saved) ? 0 : 1;
}
