// Tests of the game's command line: the start-up settings, the demonstration
// options, and what is refused.
#include "game/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"

namespace {

bool Parse(std::vector<const char*> args, RunOptions& options, std::string& error)
{
    args.insert(args.begin(), "vaduvadoz");
    return ParseRunOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), options, error);
}

TEST(RunOptionsTest, EachSettingValueIsRead)
{
    struct Case {
        std::vector<const char*> args;
        int windowSize, screenMode, medalModel;
    };
    const Case cases[] = {
        {{}, -1, -1, -1},
        {{"--window", "640x480"}, 0, -1, -1},
        {{"--window", "800x600"}, 1, -1, -1},
        {{"--window", "1024x768"}, 2, -1, -1},
        {{"--fullscreen"}, -1, 1, -1},
        {{"--windowed"}, -1, 0, -1},
        {{"--fullscreen", "--windowed"}, -1, 0, -1},   // the last one holds
        {{"--medals", "detailed"}, -1, -1, 0},
        {{"--medals", "low-cost"}, -1, -1, 1},
        {{"--window", "800x600", "--fullscreen", "--medals", "low-cost", "--demo", "5"}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        RunOptions options;
        std::string error;
        ASSERT_TRUE(Parse(c.args, options, error)) << error;
        EXPECT_EQ(options.windowSize, c.windowSize);
        EXPECT_EQ(options.screenMode, c.screenMode);
        EXPECT_EQ(options.medalModel, c.medalModel);
    }
    RunOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--help", "--version"}, options, error));
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
    ASSERT_TRUE(Parse({"--replay", "a.journal", "--save-to", "end.dat", "--demo", "9"}, options, error)) << error;
    EXPECT_EQ(options.replayFile.Utf8(), "a.journal");
    EXPECT_EQ(options.saveToFile.Utf8(), "end.dat");
    RunOptions recording;
    ASSERT_TRUE(Parse({"--record", "b.journal"}, recording, error)) << error;
    EXPECT_EQ(recording.recordFile.Utf8(), "b.journal");
    for (const char* option : {"--window", "--fullscreen", "--windowed", "--medals", "--demo", "--screenshot", "--version",
                               "--record", "--replay", "--save-to"}) {
        EXPECT_NE(std::string(kRunUsage).find(option), std::string::npos) << option;
    }
}

TEST(RunOptionsTest, BadValuesAreRefusedWithAMessage)
{
    const std::vector<std::vector<const char*>> bad = {
        {"--window", "1280x720"}, {"--window", "800X600"}, {"--window"}, {"--medals", "shiny"}, {"--medals"},
        {"--demo", "0"}, {"--demo", "nan"}, {"--demo", "5s"}, {"--load", "x.dat"}, {"--full-screen"}, {"-w"},
        {"--record"}, {"--save-to", "x.dat"}, {"--replay", "j", "--record", "k"}, {"--replay", "j", "--demo", "5", "--load", "x.dat"},
        {"--replay", "j", "--window", "800x600"}, {"--replay", "j", "--fullscreen"}, {"--language", "fr"}, {"--language"},
    };
    for (const auto& args : bad) {
        RunOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
    RunOptions options;
    std::string error;
    Parse({"--window", "1280x720"}, options, error);
    EXPECT_NE(error.find("640x480, 800x600 or 1024x768"), std::string::npos) << error;
}

TEST(RunOptionsTest, SettingsGoIntoTheRecordAndOnlyThoseGiven)
{
    gameState = GameState{};
    gameState.windowSizeOption = 2;
    gameState.screenModeOption = 1;
    gameState.medalModelOption = 0;
    gameState.credit = 1234;
    RunOptions none;
    EXPECT_FALSE(ApplyStartupSettings(none));
    EXPECT_EQ(gameState.windowSizeOption, 2);

    RunOptions some;
    some.windowSize = 1;
    some.medalModel = 1;
    EXPECT_TRUE(ApplyStartupSettings(some));
    EXPECT_EQ(gameState.windowSizeOption, 1);
    EXPECT_EQ(gameState.screenModeOption, 1);   // not given: as it was
    EXPECT_EQ(gameState.medalModelOption, 1);
    EXPECT_EQ(gameState.credit, 1234);
}

}  // namespace
