// table_bench - one frame of the table (StepTable) with 1000 live medals.
//
// Before timing, the listed push of StepTable is checked against the plain
// nested loop of PushMedals over 10,000 frames: the two must leave the same
// bytes in the whole game record, float for float.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/time_random.h"
#include "engine/input/virtual_keys.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/table.h"
#include "game/record/journal.h"

namespace {

GameState g_fullTable;
uint8_t g_keys[kKeyCount];
int32_t g_now;

void Keys(uint8_t vk[kKeyCount])
{
    std::memcpy(vk, g_keys, kKeyCount);
}
int32_t Clock()
{
    return g_now;
}

// 300 medals riding the upper stage and 700 on the table's three levels,
// about a medal's width apart, with the player holding A and S.
void BuildFullTable()
{
    std::memset(&gameState, 0, sizeof gameState);
    GameState& s = gameState;
    s.credit = 99999;
    s.pusherPosition = 50;
    int slot = 0;
    for (int row = 0; slot < 300; ++row) {
        for (int col = 0; col < 12 && slot < 300; ++col, ++slot) {
            s.medalState[slot] = kMedalOnStage;
            s.medalLevel[slot] = 1 + (row + col) % 2;
            s.medalX[slot] = 196.0f + 21.0f * col + (row % 2) * 10.0f;
            s.medalZ[slot] = 980.0f - 8.5f * row;
            s.medalY[slot] = s.medalLevel[slot] == 1 ? -133.0f : -127.0f;
        }
    }
    for (int row = 0; slot < kMedalSlots; ++row) {
        for (int col = 0; col < 22 && slot < kMedalSlots; ++col, ++slot) {
            const int level = 3 + (row + col) % 3;
            s.medalLevel[slot] = level;
            s.medalX[slot] = 100.0f + 20.0f * col + (row % 2) * 10.0f;
            s.medalZ[slot] = 760.0f - 7.0f * row;
            s.medalState[slot] = s.medalZ[slot] > 678 ? kMedalBehindPusher : kMedalFrontArea;
            if (s.medalState[slot] == kMedalBehindPusher && (s.medalX[slot] < 194 || s.medalX[slot] > 447)) {
                s.medalX[slot] = 194.0f + static_cast<float>((col * 37) % 253);
            }
            const float rest[6] = {0, 0, 0, -200, -198, -188};
            s.medalY[slot] = rest[level];
        }
    }
    std::memcpy(&g_fullTable, &gameState, sizeof gameState);
}

void StartFrames()
{
    ResetGameWork();
    SeedRandom(2024);
    std::memset(g_keys, 0, sizeof g_keys);
    g_keys['A'] = g_keys['S'] = 0x80;
    g_now = 0;
    SetMillisecondClock(Clock);
    SetPlayerKeySource(Keys);
}

void NextFrame(void (*step)())
{
    g_now += 50;
    TakeFrameInput();
    step();
}

bool ListedEqualsPlain(int frames)
{
    static GameState plain;
    std::memcpy(&gameState, &g_fullTable, sizeof gameState);
    StartFrames();
    for (int f = 0; f < frames; ++f) NextFrame(StepTablePlain);
    std::memcpy(&plain, &gameState, sizeof plain);

    std::memcpy(&gameState, &g_fullTable, sizeof gameState);
    StartFrames();
    for (int f = 0; f < frames; ++f) NextFrame(StepTable);
    return std::memcmp(&plain, &gameState, sizeof plain) == 0;
}

int LiveMedals()
{
    int n = 0;
    for (const int32_t state : gameState.medalState) n += state != kMedalEmpty;
    return n;
}

// One frame from the full table each iteration (the copy of the record is
// included: about a microsecond).
void BM_StepTableFullTable(benchmark::State& state)
{
    StartFrames();
    for (auto _ : state) {
        std::memcpy(&gameState, &g_fullTable, sizeof gameState);
        NextFrame(StepTable);
        benchmark::ClobberMemory();
    }
    state.counters["live_medals"] = LiveMedals();
}
BENCHMARK(BM_StepTableFullTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StepTablePlainFullTable(benchmark::State& state)
{
    StartFrames();
    for (auto _ : state) {
        std::memcpy(&gameState, &g_fullTable, sizeof gameState);
        NextFrame(StepTablePlain);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepTablePlainFullTable)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    BuildFullTable();
    const int frames = std::getenv("TABLE_BENCH_CHECK_FRAMES") ? std::atoi(std::getenv("TABLE_BENCH_CHECK_FRAMES")) : 10000;
    std::printf("checking StepTable against the plain loop over %d frames from 1000 live medals...\n", frames);
    if (!ListedEqualsPlain(frames)) {
        std::printf("MISMATCH: the listed push and the plain loop disagree\n");
        return 1;
    }
    std::printf("identical, float for float (live medals at the end: %d)\n", LiveMedals());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
