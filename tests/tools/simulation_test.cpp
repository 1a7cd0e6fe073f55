// Tests of the headless simulator: its command line, its determinism, and a
// long run that must reach every bonus sequence.
#include "tools/sim/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "tests/temp_folder.h"
#include "game/record/save_file.h"

namespace {

// Feeds word lists through the simulator's own argument parser and, in the run tests, hands the
// resulting options to RunSimulation. What a run did is then read in two ways: from the files it
// leaves in the test's folder, or from the globals gameState and gameWork, which hold the figures
// of the latest run. Those globals must therefore be checked before another run starts.
bool Parse(std::vector<const char*> args, SimulationOptions& options, std::string& error)
{
    // The parser takes argc and argv as main receives them, so word 0 has to be the program name.
    // The list is a by-value copy, which leaves the caller's words unchanged.
    args.insert(args.begin(), "vaduvadoz-sim");
    return ParseSimulationArguments(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(SimulationArgumentsTest, AcceptsTheScriptLanguage)
{
    SimulationOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--frames", "300", "--seed", "9", "--hold", "A@10-20", "--tap", "z/7", "--tap",
                       "Space/2@5-9", "--aim", "sweep", "--credit", "99999", "--save", "-",
                       "--space-when-asked", "--clock-start", "2000"},
                      options, error))
        << error;
    EXPECT_EQ(options.frames, 300);
    EXPECT_EQ(options.seed, 9u);
    EXPECT_EQ(options.creditTopUp, 99999);
    EXPECT_EQ(options.clockStart, 2000);
    // The path "-" comes out as an empty savePath.
    EXPECT_TRUE(options.savePath.empty());
    EXPECT_TRUE(options.spaceWhenAsked);
    EXPECT_EQ(options.aim, AimMode::Sweep);
    // Holds and taps share one list in the order given: the hold is entry 0 and the two taps are
    // entries 1 and 2.
    ASSERT_EQ(options.keys.size(), 3u);
    EXPECT_EQ(options.keys[0].virtualKey, 'A');
    EXPECT_EQ(options.keys[0].first, 10);
    EXPECT_EQ(options.keys[0].last, 20);
    // Key names ignore case: z/7 gives the code of the capital letter.
    EXPECT_EQ(options.keys[1].virtualKey, 'Z');
    EXPECT_EQ(options.keys[1].period, 7);
    EXPECT_EQ(options.keys[2].virtualKey, 32);
}

TEST(SimulationArgumentsTest, RefusesWhatItCannotRun)
{
    const std::vector<std::vector<const char*>> bad = {
        {"--frames"}, {"--frames", "-1"}, {"--frames", "12x"}, {"--seed", "-3"}, {"--credit", "100000"},
        {"--hold", "Q7"}, {"--hold", "A@9-3"}, {"--tap", "Z"}, {"--tap", "Z/1"}, {"--aim", "up"},
        {"--bogus"}, {"--clock-start", "99999999999"},
        {"--replay", "run.journal", "--frames", "100"},   // a replay's length is its journal's
        {"--save", ""}, {"--load", ""}, {"--record", ""},  // an empty name is none
    };
    for (const auto& args : bad) {
        SimulationOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(VirtualKeyFromName("f12"), 123);
    EXPECT_EQ(VirtualKeyFromName("Left"), 37);
    EXPECT_EQ(VirtualKeyFromName("F13"), -1);
}

// Each value list of the usage is what the parser takes, and a refused value
// is answered with the whole list (the lists once drifted: --until bogus named
// every state but challenge, which it took).
TEST(SimulationArgumentsTest, TheUsageListsAndTheRefusalsNameTheValuesTaken)
{
    const std::string usage = kSimulationUsage;
    for (const std::string flag : {"--until", "--aim"}) {
        // The two spaces in front and the one behind pick the place where the flag stands as a
        // word of its own, followed by its value list.
        const size_t at = usage.find("  " + flag + " ");
        ASSERT_NE(at, std::string::npos) << flag;
        // The 3 counts those spaces: "  --aim " is 5 + 3 = 8 characters, so the list begins 8
        // after the match.
        const size_t start = at + flag.size() + 3;
        const std::string list = usage.substr(start, usage.find(' ', start) - start);
        std::vector<std::string> values;
        // The <= lets the last value through, which has no bar behind it. For "a|b" from goes 0,
        // 2, 4: bar is 1 and then 3, the list's size, and 4 ends the loop.
        for (size_t from = 0; from <= list.size();) {
            const size_t bar = std::min(list.find('|', from), list.size());
            values.push_back(list.substr(from, bar - from));
            from = bar + 1;
        }
        // Guards the checks below: a list cut out wrongly would give too few values and prove
        // little.
        ASSERT_GE(values.size(), 3u) << list;
        SimulationOptions refused;
        std::string error;
        EXPECT_FALSE(Parse({flag.c_str(), "bogus"}, refused, error));
        for (const std::string& value : values) {
            SimulationOptions options;
            std::string valueError;
            EXPECT_TRUE(Parse({flag.c_str(), value.c_str()}, options, valueError)) << flag << " " << value;
            EXPECT_NE(error.find(value), std::string::npos) << error << " lacks " << value;
        }
    }
}

using SimulationRunTest = test::TempFolderTest;

// Every file the simulator reads or writes is named as the player typed it:
// Japanese, accented, or bytes that are no UTF-8 at all.
TEST_F(SimulationRunTest, FileOptionsTakeAnyNameThePlayerTypes)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names = {reinterpret_cast<const char*>(u8"\u51fa\u529b"), reinterpret_cast<const char*>(u8"caf\u00e9"),
                                      reinterpret_cast<const char*>(u8"\u30bb\u30fc\u30d6 \u00fc")};
#ifndef _WIN32
    names.push_back("\xff\xfe");   // a Linux name may be any bytes; a Windows one is UTF-16 and comes as UTF-8
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string save = name + ".dat", journal = name + ".journal", again = name + " 2.dat", next = name + " 3.dat";
        SimulationOptions options;
        std::string error;
        ASSERT_TRUE(Parse({"--frames", "200", "--hold", "A", "--save", save.c_str(), "--record", journal.c_str()}, options,
                          error))
            << error;
        ASSERT_TRUE(RunSimulation(options).saved);
        EXPECT_TRUE(fs::is_regular_file(fs::u8path(save)));
        EXPECT_TRUE(fs::is_regular_file(fs::u8path(journal)));

        SimulationOptions replay;
        ASSERT_TRUE(Parse({"--replay", journal.c_str(), "--save", again.c_str()}, replay, error)) << error;
        const SimulationResult replayed = RunSimulation(replay);
        EXPECT_EQ(replayed.runError, "");
        EXPECT_EQ(ReadBytes(fs::u8path(again)), ReadBytes(fs::u8path(save)));

        SimulationOptions resumed;
        ASSERT_TRUE(Parse({"--load", save.c_str(), "--frames", "1", "--save", next.c_str()}, resumed, error)) << error;
        const SimulationResult result = RunSimulation(resumed);
        EXPECT_EQ(result.runError, "");
        EXPECT_TRUE(result.saved);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), static_cast<std::ptrdiff_t>(4 * names.size()))
        << "no file under another name";
}

// Every file the simulator is given is looked at before the run: a FIFO
// (its open would hold the run for ever) or a device (a save or a picture
// written there is lost, and the run said it was written) is refused, named.
TEST_F(SimulationRunTest, FifosAndDevicesAreRefusedBeforeTheRun)
{
#ifdef _WIN32
    const char* other = "NUL";
#else
    const char* other = "pipe";
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
#endif
    for (const char* option : {"--load", "--save", "--fields", "--picture", "--record", "--replay", "--csv", "--series",
                               "--chart"}) {
        SimulationOptions options;
        std::string error;
        ASSERT_TRUE(Parse({option, other}, options, error)) << error;
        EXPECT_FALSE(SimulationFilesAreFiles(options, error)) << option;
        EXPECT_NE(error.find(std::string(option) + " " + other + " is not a file"), std::string::npos) << error;
    }
    SimulationOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--load", "not-there.dat", "--save", "new.dat"}, options, error)) << error;
    EXPECT_TRUE(SimulationFilesAreFiles(options, error)) << error;
}

TEST_F(SimulationRunTest, SameSeedSaveAndInputGiveTheSameSaveByteForByte)
{
    SimulationOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--frames", "3000", "--hold", "S", "--aim", "sweep", "--seed", "5", "--save", "a.dat"},
                      options, error));
    EXPECT_TRUE(RunSimulation(options).saved);
    options.savePath = NativePath("b.dat");
    RunSimulation(options);
    EXPECT_EQ(ReadBytes("a.dat"), ReadBytes("b.dat"));
    EXPECT_EQ(ReadBytes("a.dat").size(), kGameStateSize);

    // Resuming from the save continues the game.
    options.loadPath = NativePath("a.dat");
    options.savePath = NativePath("c.dat");
    options.frames = 10;
    options.keys.clear();
    RunSimulation(options);
    EXPECT_NE(ReadBytes("a.dat"), ReadBytes("c.dat"));
    options.seed = 6;
    options.savePath = NativePath("d.dat");
    options.loadPath = NativePath();
    options.frames = 3000;
    RunSimulation(options);
    EXPECT_NE(ReadBytes("a.dat"), ReadBytes("d.dat"));
}

// A save to start from that is not there fails the run, where it once
// played a new game in its place.
TEST_F(SimulationRunTest, ASaveToLoadThatIsNotThereFailsTheRun)
{
    SimulationOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--load", "missing.dat", "--frames", "10", "--save", "out.dat"}, options, error));
    const SimulationResult result = RunSimulation(options);
    EXPECT_NE(result.runError.find("missing.dat"), std::string::npos) << result.runError;
    EXPECT_EQ(result.framesRun, 0);
    EXPECT_FALSE(std::filesystem::exists("out.dat"));
}

TEST_F(SimulationRunTest, DroppingCostsCreditAndEscapeEndsTheRun)
{
    SimulationOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--frames", "100", "--tap", "Z/4", "--hold", "Escape@60-70", "--save", "-"}, options, error));
    const SimulationResult result = RunSimulation(options);
    EXPECT_TRUE(result.endedByKey);
    // Escape is first held on frame 60, so frames 0 to 59 are the ones that count.
    EXPECT_EQ(result.framesRun, 60);
    // 60 frames with one tap in every 4 make 15 drops, each costing one credit from the starting
    // 500.
    EXPECT_EQ(gameWork.stats.playerDrops, 15);
    EXPECT_EQ(gameState.credit, 500 - 15);
    EXPECT_NE(FormatSimulationReport(options, result).find("medals dropped 15"), std::string::npos);
}

TEST_F(SimulationRunTest, LongRunReachesEveryBonusSequence)
{
    SimulationOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--frames", "200000", "--credit", "99999", "--hold", "A", "--aim", "sweep",
                       "--space-when-asked", "--save", "long.dat"},
                      options, error));
    const SimulationResult result = RunSimulation(options);
    const GameStats& stats = gameWork.stats;
    // No Escape is scripted, so the run must use up its whole frame count.
    EXPECT_EQ(result.framesRun, 200000);
    EXPECT_GE(stats.ballLifts, 1);
    EXPECT_GE(stats.ballsWon, 1);
    EXPECT_GE(stats.feverGames, 1);
    EXPECT_GE(stats.jackpotModes, 1);
    EXPECT_GE(stats.rouletteBalls, 1);
    // A challenge may end either way; both outcomes show that it was reached.
    EXPECT_GE(stats.challengesWon + stats.challengesTimedOut, 1);
    for (int p = 0; p < 5; ++p) EXPECT_GE(stats.spinsByPresentation[p], 1) << "presentation " << p;
    const std::string report = FormatSimulationReport(options, result);
    EXPECT_NE(report.find("jackpot modes"), std::string::npos);
    std::printf("%s", report.c_str());
}

// Every record the rules leave between two frames is one the save's check
// takes as sound, and a save written from it starts the game without a note:
// along long runs of several scripts and seeds that together pass through
// every phase (board steps, the lift, jackpot mode and its roulette, with a
// ball won and without, the fever game, the press challenge, the credit run
// out). Saves once were set aside as damaged from the first board step on.
TEST_F(SimulationRunTest, RecordsAlongLongRunsThroughEveryPhaseAreSoundSaves)
{
    namespace fs = std::filesystem;
    struct Script {
        std::vector<const char*> args;
        uint32_t seeds;
    };
    const Script scripts[] = {
        {{"--frames", "60000", "--credit", "99999", "--hold", "A", "--aim", "sweep", "--space-when-asked"}, 1},
        {{"--frames", "24000", "--credit", "1000", "--tap", "Z/3", "--space-when-asked"}, 3},
        {{"--frames", "12000", "--tap", "X/2", "--tap", "Space/3"}, 2},   // no top-up: the credit runs out
        // The board put before its last square every 1500 frames: jackpot
        // modes come soon, some before a ball was won.
        {{"--frames", "40000", "--credit", "3000", "--hold", "S", "--hold", "T", "--tap", "F3/1500", "--space-when-asked"},
         2},
    };
    GameStats seen{};
    int64_t creditOuts = 0, frames = 0, savesStarted = 0;
    bool ballStockBelowZero = false;
    for (const Script& script : scripts) {
        for (uint32_t seed = 1; seed <= script.seeds; ++seed) {
            SimulationOptions options;
            std::string error;
            std::vector<const char*> args = script.args;
            const std::string seedText = std::to_string(seed);
            for (const char* a : {"--seed", seedText.c_str(), "--save", "-"}) args.push_back(a);
            ASSERT_TRUE(Parse(args, options, error)) << error;
            SCOPED_TRACE(options.scriptText + " seed " + seedText);
            std::string damage;
            int32_t slotStateBefore = -1;
            options.afterFrame = [&](int64_t frame) {
                ++frames;
                if (IsCreditOut()) ++creditOuts;
                if (gameState.ballStock < 0) ballStockBelowZero = true;
                const bool changed = gameState.slotState != slotStateBefore;
                slotStateBefore = gameState.slotState;
                if (!damage.empty() || (frame % 4 != 0 && !changed)) return;
                damage = SaveDamageOf(gameState);
                if (!damage.empty()) damage = "frame " + std::to_string(frame) + ": " + damage;
                if (frame % 6007 != 0) return;
                // The whole way: written, then started from as the game starts.
                const GameState record = gameState;
                ASSERT_TRUE(SaveGameStateFile(GamePath("Savedata.dat")));
                LoadGameState();
                ++savesStarted;
                EXPECT_EQ(std::memcmp(&record, &gameState, sizeof record), 0);
                EXPECT_EQ(TakeSaveDamageNote(), "") << "frame " << frame;
                EXPECT_TRUE(fs::exists("Savedata.dat")) << "frame " << frame;
            };
            RunSimulation(options);
            EXPECT_EQ(damage, "");
            const GameStats& stats = gameWork.stats;
            seen.boardSteps += stats.boardSteps;
            seen.ballLifts += stats.ballLifts;
            seen.jackpotModes += stats.jackpotModes;
            seen.rouletteBalls += stats.rouletteBalls;
            seen.feverGames += stats.feverGames;
            seen.challengesWon += stats.challengesWon;
            seen.challengesTimedOut += stats.challengesTimedOut;
        }
    }
    EXPECT_GE(seen.boardSteps, 10);
    EXPECT_GE(seen.ballLifts, 1);
    EXPECT_GE(seen.jackpotModes, 2);
    EXPECT_GE(seen.rouletteBalls, 2);
    EXPECT_GE(seen.feverGames, 2);
    EXPECT_GE(seen.challengesWon, 1);
    EXPECT_GE(seen.challengesTimedOut, 1);
    EXPECT_GE(creditOuts, 1);
    EXPECT_TRUE(ballStockBelowZero);
    EXPECT_GE(savesStarted, 10);
    std::printf("%lld frames: %lld board steps, %lld lifts, %lld jackpot modes, %lld fever games\n",
                static_cast<long long>(frames), static_cast<long long>(seen.boardSteps),
                static_cast<long long>(seen.ballLifts), static_cast<long long>(seen.jackpotModes),
                static_cast<long long>(seen.feverGames));
}

}  // namespace

namespace {

TEST(SaveFieldsTest, PrintsEachFieldByNameWithItsValue)
{
    // The braces zero every field, so pocketLit[0], which is not set here, must print as 0.
    GameState state{};
    state.credit = 4321;
    state.slotState = 14;
    state.medalX[3] = 12.5f;
    state.reelAngle[2] = -90;
    // 0.1 has no exact binary form. Its 17 significant digits read back as the same double, while
    // 12.5 is exact and stays short.
    state.ballOrbitAngle = 0.1;
    state.liftHeight = -7;
    const std::string text = FormatSaveFields(state);
    for (const char* line : {"credit 4321\n", "slotState 14\n", "medalX[3] 12.5\n", "reelAngle[2] -90\n",
                             "ballOrbitAngle 0.10000000000000001\n", "liftHeight -7\n", "pocketLit[0] 0\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("credit 4321\n"), text.rfind("credit 4321\n"));   // once
    // Every word of the record is one line: the seven medal arrays alone are 7000.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7073);
}

}  // namespace

namespace {

TEST_F(SimulationRunTest, APictureRunDrawsTheLastFrameAndLeavesTheSameSave)
{
    for (const char* pack : {"data.pack", "image.pack"}) std::filesystem::copy(std::filesystem::path(BUILD_FOLDER) / pack, pack);
    SimulationOptions options;
    options.frames = 40;
    options.creditTopUp = 99999;
    options.keys.push_back(ScriptedKey{'A'});
    options.savePath = NativePath("plain.dat");
    RunSimulation(options);

    options.savePath = NativePath("drawn.dat");
    options.picturePath = NativePath("last.png");
    std::string error;
    const SimulationResult result = RunSimulationDrawn(options, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(result.framesRun, 40);
    EXPECT_EQ(ReadBytes("plain.dat"), ReadBytes("drawn.dat"));
    const std::vector<uint8_t> png = ReadBytes("last.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto be32 = [&](size_t at) { return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    EXPECT_EQ(be32(16), 1024);   // the header's width and height
    EXPECT_EQ(be32(20), 768);

    options.picturePath = NativePath("no-such-folder/last.png");
    RunSimulationDrawn(options, error);
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

}  // namespace
