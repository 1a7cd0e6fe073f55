// save_bench - what saving the machine costs the frame that asks for it: the
// whole save written where the game writes it (a temporary file, flushed to
// the disk, renamed over the save, the folder flushed), and the autosave,
// which only copies the record and hands the write to a thread of its own.
// The autosave's figure is the frame's share; the write it started is
// finished outside the timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/file/whole_file.h"
#include "game/rules/game_state.h"
#include "game/record/save_file.h"

namespace {

// Runs the benchmark in a folder of its own in the system's temporary folder.
struct SaveFolder {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vaduvadoz-save-bench";
    SaveFolder()
    {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        std::memset(&gameState, 0x5A, sizeof gameState);
    }
    ~SaveFolder()
    {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

void WholeSave(benchmark::State& state)
{
    SaveFolder folder;
    for (auto _ : state) SaveGameState();
}
BENCHMARK(WholeSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void AutosaveOnTheFrame(benchmark::State& state)
{
    SaveFolder folder;
    for (auto _ : state) {
        AutosaveGameState();
        state.PauseTiming();
        FinishWriteBehind();
        state.ResumeTiming();
    }
}
BENCHMARK(AutosaveOnTheFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
