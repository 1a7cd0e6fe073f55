// Tests of the payout study: its runs are the simulator's single runs, and
// the same whatever the number of workers; its summary figures; its CSV and
// chart.
#include "tools/sim/study.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/rules/game_state.h"
#include "tests/temp_folder.h"

namespace {

// Builds the options through the real argument parser, so the tests run what a command line would
// give. Every run is short, 2400 frames, and the seeds count up from 5. The number of runs and of
// workers is set by hand afterwards, as the two things the tests vary.
SimulationOptions TinyStudy(int runs, int jobs)
{
    SimulationOptions options;
    const char* words[] = {"vaduvadoz-sim", "--credit", "300", "--hold", "A", "--aim", "sweep", "--space-when-asked",
                           "--frames", "2400", "--seed", "5"};
    std::string error;
    EXPECT_TRUE(ParseSimulationArguments(static_cast<int>(std::size(words)), words, options, error)) << error;
    options.studyRuns = runs;
    options.jobs = jobs;
    options.savePath = NativePath();
    return options;
}

class StudyTest : public test::TempFolderTest {};

TEST_F(StudyTest, EachRunIsTheSingleRunOfItsSeedWhateverTheWorkers)
{
    const SimulationOptions options = TinyStudy(5, 1);
    const std::vector<RunFigures> alone = RunStudy(options, false);
    SimulationOptions parallel = options;
    parallel.jobs = 3;
    const std::string csv = FormatStudyCsv(alone);
    // Comparing the CSV text checks every printed column and the row order at once: with three
    // workers the rows must still come out by seed, not by which run ended first.
    EXPECT_EQ(FormatStudyCsv(RunStudy(parallel, false)), csv);
    ASSERT_EQ(alone.size(), 5u);
    for (size_t run = 0; run < alone.size(); ++run) {
        SimulationOptions single = options;
        single.studyRuns = 0;
        // Run 0 plays seed 5, run 4 seed 9.
        single.seed = options.seed + static_cast<uint32_t>(run);
        const SimulationResult result = RunSimulation(single);
        EXPECT_EQ(alone[run].seed, single.seed);
        EXPECT_EQ(alone[run].frames, result.framesRun);
        // gameWork and gameState are globals that still hold the run just made, so they must be
        // read before the next RunSimulation.
        EXPECT_EQ(alone[run].medalsIn, gameWork.stats.playerDrops) << run;
        EXPECT_EQ(alone[run].medalsOut, gameWork.stats.medalsWon) << run;
        EXPECT_EQ(alone[run].creditEnd, gameState.credit) << run;
        EXPECT_EQ(alone[run].minutes, 2);
    }
    // One header and a row per run, in seed order.
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    // rfind from position 0 finds only a match at the very start, so this is a prefix test;
    // columns after these may change freely.
    EXPECT_EQ(line.rfind("seed,frames,medals_in,medals_out,payout_rate", 0), 0u);
    for (uint32_t seed = 5; seed < 10; ++seed) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.rfind(std::to_string(seed) + ",2400,", 0), 0u) << line;
    }
}

TEST(StudySummaryTest, MeanDeviationMedianAndPercentiles)
{
    const Summary s = Summarise({4, 1, 3, 2, 5});
    EXPECT_DOUBLE_EQ(s.mean, 3);
    // The squares about the mean 3 sum to 10; over n - 1 = 4 that is 2.5, whose root is 1.5811.
    EXPECT_NEAR(s.deviation, 1.5811388, 1e-6);   // sample deviation
    EXPECT_DOUBLE_EQ(s.median, 3);
    // Percentiles interpolate between the sorted values: 5% of the 4 steps from 1 to 5 is 0.2 of a
    // step, so 1.2, and 95% is 3.8 steps, so 4.8.
    EXPECT_DOUBLE_EQ(s.low5, 1.2);
    EXPECT_DOUBLE_EQ(s.high95, 4.8);
    const Summary one = Summarise({7});
    EXPECT_DOUBLE_EQ(one.median, 7);
    // With one value n - 1 is zero; the deviation must come out as 0, not as a division by it.
    EXPECT_DOUBLE_EQ(one.deviation, 0);
}

TEST_F(StudyTest, TheChartHasACurvePerRunTheMedianTheBandAndTheHistogram)
{
    const SimulationOptions options = TinyStudy(3, 1);
    const std::string svg = FormatStudyChart(options, RunStudy(options, false));
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_EQ(count("class=\"run\""), 3u);
    EXPECT_EQ(count("class=\"median\""), 1u);
    EXPECT_EQ(count("class=\"band\""), 1u);
    // The histogram has 20 bins here though only 3 runs fill it.
    EXPECT_EQ(count("class=\"bin\""), 20u);
    EXPECT_NE(svg.find("simulated time"), std::string::npos);
    EXPECT_NE(svg.find("payout rate"), std::string::npos);
    EXPECT_EQ(count("<svg"), count("</svg>"));
}

}  // namespace
