// Journals made and played by the simulator: a recorded run replays to the
// same save byte for byte, recording does not change the run, a cut journal
// replays up to its last checkpoint and says so, and journals the game did
// not make (another version, readings the rules do not make) are refused or
// stopped where they part from the game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/rules/game_state.h"
#include "game/record/journal.h"
#include "game/record/journal_format.h"
#include "game/shell/main_loop.h"
#include "tests/temp_folder.h"
#include "tools/sim/simulation.h"

namespace {

bool Parse(std::vector<const char*> args, SimulationOptions& options)
{
    args.insert(args.begin(), "vaduvadoz-sim");
    std::string error;
    const bool ok = ParseSimulationArguments(static_cast<int>(args.size()), args.data(), options, error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

using JournalReplayTest = test::TempFolderTest;

SimulationResult Replay(const std::string& journal, const std::string& save)
{
    SimulationOptions options;
    Parse({"--replay", journal.c_str(), "--save", save.c_str()}, options);
    return RunSimulation(options);
}

// Scripts that pass the rules' clock and effect readings: the press challenge
// (5000 ms on the clock), the roulette ball's 3000 ms departure, credit top-ups.
TEST_F(JournalReplayTest, ARecordedRunReplaysToTheSameSaveAndRecordingChangesNothing)
{
    struct Case {
        const char* name;
        std::vector<const char*> script;
        // Whether the rules read the clock on the way; kDepends where that
        // turns on where medals fall, which the C library's last bits of
        // sin and cos decide (they differ between systems).
        enum { kNo, kYes, kDepends } readsClock;
    };
    const Case cases[] = {
        {"drops from a new game", {"--frames", "1500", "--tap", "Z/7", "--hold", "X@300-400", "--aim", "left"}, Case::kNo},
        {"busy table with top-ups", {"--frames", "6000", "--credit", "50", "--hold", "A", "--aim", "sweep", "--seed", "3"},
         Case::kDepends},
        {"into a press challenge, the clock wrapping", {"--credit", "99999", "--hold", "A", "--aim", "sweep", "--tap",
                                                        "Space/2", "--until", "challenge", "--frames", "200000",
                                                        "--clock-start", "2147480000"}, Case::kYes},
        {"an hour of play", {"--frames", "72000", "--credit", "99999", "--hold", "A", "--aim", "sweep",
                             "--space-when-asked", "--seed", "7"}, Case::kYes},
    };
    for (const Case& c : cases) {
        SimulationOptions plain;
        std::vector<const char*> args = c.script;
        args.insert(args.end(), {"--save", "plain.dat"});
        ASSERT_TRUE(Parse(args, plain));
        const SimulationResult unrecorded = RunSimulation(plain);

        SimulationOptions recorded;
        args.insert(args.end(), {"--save", "recorded.dat", "--record", "run.journal"});
        ASSERT_TRUE(Parse(args, recorded));
        const SimulationResult result = RunSimulation(recorded);
        ASSERT_TRUE(result.runError.empty()) << c.name << ": " << result.runError;
        EXPECT_EQ(ReadBytes("recorded.dat"), ReadBytes("plain.dat")) << c.name;
        EXPECT_EQ(result.framesRun, unrecorded.framesRun) << c.name;

        int64_t clockReadings = 0;
        JournalReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(NativePath("run.journal"), error)) << error;
        for (JournalFrame frame; reader.Next(frame);) clockReadings += static_cast<int64_t>(frame.clocks.size());
        EXPECT_EQ(reader.FramesRead(), result.framesRun) << c.name;
        if (c.readsClock != Case::kDepends) {
            EXPECT_EQ(clockReadings > 0, c.readsClock == Case::kYes) << c.name;
        }

        const SimulationResult replayed = Replay("run.journal", "replayed.dat");
        EXPECT_TRUE(replayed.runError.empty()) << c.name << ": " << replayed.runError;
        EXPECT_EQ(replayed.journalMessage, "") << c.name;
        EXPECT_EQ(replayed.framesRun, result.framesRun) << c.name;
        EXPECT_EQ(ReadBytes("replayed.dat"), ReadBytes("recorded.dat")) << c.name;
    }
}

TEST_F(JournalReplayTest, ACutJournalReplaysToItsLastCheckpointAndSaysSo)
{
    SimulationOptions options;
    ASSERT_TRUE(Parse({"--frames", "2000", "--tap", "Z/5", "--aim", "sweep", "--save", "-", "--record", "whole.journal"},
                      options));
    RunSimulation(options);
    const std::vector<uint8_t> whole = ReadBytes("whole.journal");
    WriteBytes("cut.journal", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));

    const SimulationResult replayed = Replay("cut.journal", "cut.dat");
    ASSERT_TRUE(replayed.runError.empty()) << replayed.runError;
    EXPECT_GT(replayed.framesRun, 0);
    EXPECT_LT(replayed.framesRun, 2000);
    EXPECT_EQ(replayed.framesRun % JournalWriter::kFramesPerCheckpoint, 0);
    EXPECT_NE(replayed.journalMessage.find("cut off after frame " + std::to_string(replayed.framesRun)),
              std::string::npos)
        << replayed.journalMessage;

    // The frames it played are the run's first frames.
    SimulationOptions shorter;
    const std::string frames = std::to_string(replayed.framesRun);
    ASSERT_TRUE(Parse({"--frames", frames.c_str(), "--tap", "Z/5", "--aim", "sweep", "--save", "short.dat"}, shorter));
    RunSimulation(shorter);
    EXPECT_EQ(ReadBytes("cut.dat"), ReadBytes("short.dat"));
}

TEST_F(JournalReplayTest, JournalsTheGameDidNotMakeAreRefusedOrStopped)
{
    // Another program version: its rules may differ.
    JournalStart start;
    start.record.assign(kGameStateSize, 0);
    start.work.assign(kJournalWorkValueCount, 0);
    auto write = [&](const std::string& path, const std::string& version, auto frames) {
        std::vector<uint8_t> bytes;
        JournalWriter writer;
        writer.OpenSink([&](const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); },
                        version, start);
        frames(writer);
        writer.Close();
        WriteBytes(path, bytes);
    };
    write("old.journal", "0.9", [](JournalWriter&) {});
    SimulationResult result = Replay("old.journal", "old.dat");
    EXPECT_NE(result.runError.find("recorded by vaduvadoz 0.9"), std::string::npos) << result.runError;

    // A record of another size (none).
    start.record.clear();   // none at all
    write("small.journal", kProgramVersion, [](JournalWriter&) {});
    result = Replay("small.journal", "small.dat");
    EXPECT_NE(result.runError.find("does not fit"), std::string::npos) << result.runError;

    // A journal whose sixth frame holds one reading more than the rules make
    // there: the replay stops after that frame, saying where.
    SimulationOptions options;
    ASSERT_TRUE(Parse({"--frames", "40", "--tap", "Z/3", "--save", "-", "--record", "real.journal"}, options));
    RunSimulation(options);
    JournalReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(NativePath("real.journal"), error)) << error;
    std::vector<JournalFrame> frames;
    for (JournalFrame frame; reader.Next(frame);) frames.push_back(frame);
    ASSERT_EQ(frames.size(), 40u);
    start = reader.Start();
    write("parted.journal", kProgramVersion, [&](JournalWriter& writer) {
        for (size_t f = 0; f < frames.size(); ++f) {
            writer.BeginFrame(frames[f].keys);
            size_t clock = 0;
            for (const JournalReading kind : frames[f].kinds) {
                if (kind == JournalReading::Clock) writer.Clock(frames[f].clocks[clock++]);
                else writer.Effect(kind == JournalReading::EffectBusy);
            }
            if (f == 5) writer.Clock(1234);
            writer.EndFrame();
        }
    });
    result = Replay("parted.journal", "parted.dat");
    EXPECT_EQ(result.framesRun, 6);
    EXPECT_NE(result.journalMessage.find("no longer follows the journal at frame 6"), std::string::npos)
        << result.journalMessage;

    // Not a journal at all.
    WriteBytes("save.journal", std::vector<uint8_t>(kGameStateSize, 0));
    result = Replay("save.journal", "x.dat");
    EXPECT_NE(result.runError.find("not a journal"), std::string::npos) << result.runError;
}

TEST(JournalArgumentsTest, AReplayTakesNothingThatWouldChangeItsStart)
{
    const std::vector<std::vector<const char*>> bad = {
        {"--replay", "j", "--load", "a.dat"}, {"--replay", "j", "--hold", "A"}, {"--replay", "j", "--credit", "9"},
        {"--replay", "j", "--record", "k"}, {"--replay", "j", "--until", "spin"}, {"--replay"},
    };
    for (auto args : bad) {
        args.insert(args.begin(), "vaduvadoz-sim");
        SimulationOptions options;
        std::string error;
        EXPECT_FALSE(ParseSimulationArguments(static_cast<int>(args.size()), args.data(), options, error)) << args[2];
    }
}

}  // namespace
