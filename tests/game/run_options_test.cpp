// Tests of the game's command line: the start-up settings, the demonstration
// options, and what is refused.
#include "game/shell/main_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "game/rules/game_state.h"
#include "tests/temp_folder.h"

namespace {

// The parser takes argc and argv as main gets them, so a program name goes in slot 0 and the
// options under test start at index 1. The list is taken by value, so the insertion leaves the
// caller's row as it was. The options are not reset here: a caller that passes the same object
// twice parses into what the first call left.
bool Parse(std::vector<const char*> args, RunOptions& options, std::string& error)
{
    args.insert(args.begin(), "vaduvadoz");
    return ParseRunOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), options, error);
}

TEST(RunOptionsTest, EachSettingValueIsRead)
{
    // -1 means that the option was not given, so a fresh RunOptions must hold -1 in all three
    // fields. Given values are indices: 1024x768 is window size 2, windowed is screen mode 0 and
    // low-cost is medal model 1.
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
        // New options for each row: with one shared object, the 2 from the 1024x768 row would
        // still be there when the --fullscreen row expects -1.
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
    // --save-to is accepted here beside --replay; the test of bad values has it refused on its
    // own. A replay may also be given a --demo time.
    ASSERT_TRUE(Parse({"--replay", "a.journal", "--save-to", "end.dat", "--demo", "9"}, options, error)) << error;
    EXPECT_EQ(options.replayFile.Utf8(), "a.journal");
    EXPECT_EQ(options.saveToFile.Utf8(), "end.dat");
    RunOptions recording;
    ASSERT_TRUE(Parse({"--record", "b.journal"}, recording, error)) << error;
    EXPECT_EQ(recording.recordFile.Utf8(), "b.journal");
    // The usage text has to name each of these options, so one dropped from the help fails here by
    // name.
    for (const char* option : {"--window", "--fullscreen", "--windowed", "--medals", "--demo", "--screenshot", "--version",
                               "--record", "--replay", "--save-to"}) {
        EXPECT_NE(std::string(kRunUsage).find(option), std::string::npos) << option;
    }
}

TEST(RunOptionsTest, BadValuesAreRefusedWithAMessage)
{
    // Three sorts of refusal: a value that is unknown or malformed (sizes are matched by case, so
    // 800X600 fails), a value left out at the end of the line, and options that don't go together.
    // --load needs --demo, --save-to needs --replay, and a replay refuses --record, --load and the
    // window settings.
    const std::vector<std::vector<const char*>> bad = {
        {"--window", "1280x720"}, {"--window", "800X600"}, {"--window"}, {"--medals", "shiny"}, {"--medals"},
        {"--demo", "0"}, {"--demo", "nan"}, {"--demo", "5s"}, {"--load", "x.dat"}, {"--full-screen"}, {"-w"},
        {"--record"}, {"--save-to", "x.dat"}, {"--replay", "j", "--record", "k"}, {"--replay", "j", "--demo", "5", "--load", "x.dat"},
        {"--replay", "j", "--window", "800x600"}, {"--replay", "j", "--fullscreen"}, {"--language"},
    };
    for (const auto& args : bad) {
        RunOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
    // The result is not looked at, since the loop has already checked this refusal; what counts
    // here is that the message lists the sizes that can be given.
    RunOptions options;
    std::string error;
    Parse({"--window", "1280x720"}, options, error);
    EXPECT_NE(error.find("640x480, 800x600 or 1024x768"), std::string::npos) << error;
}

// A language the game is not built in is said, and the game goes on in English.
TEST(RunOptionsTest, ALanguageNotBuiltIsSaidAndEnglishShown)
{
    // Language 0 is Japanese and 1 English. en_GB counts as English without a notice, while xx and
    // de also give 1 but with one.
    const struct {
        const char* name;
        int language;
        bool said;
    } cases[] = {{"ja", 0, false}, {"en", 1, false}, {"en_GB", 1, false}, {"xx", 1, true}, {"de", 1, true}};
    for (const auto& c : cases) {
        RunOptions options;
        std::string error;
        // The notice goes to the error stream and not into the error string, because parsing still
        // succeeds.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Parse({"--language", c.name}, options, error)) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(options.language, c.language) << c.name;
        EXPECT_EQ(said.find("not built in") != std::string::npos, c.said) << c.name << ": " << said;
    }
}

TEST(RunOptionsTest, SettingsGoIntoTheRecordAndOnlyThoseGiven)
{
    // The state is global to the program, so it is set afresh, with values that would show an
    // unwanted write: a setting overwritten with -1 or the credit cleared.
    gameState = GameState{};
    gameState.windowSizeOption = 2;
    gameState.screenModeOption = 1;
    gameState.medalModelOption = 0;
    gameState.credit = 1234;
    RunOptions none;
    // The result tells whether any setting was given; with none, the record keeps its 2.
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

namespace {

namespace fs = std::filesystem;

// The files a run names are looked at before anything is opened or written.
// A FIFO or a device is refused with status 1: a FIFO held the game at its
// end for ever, before its save; a device swallowed a screenshot or a journal
// and the run said it was written. An output that leads to one of the game's
// own files, there yet or not, is refused with status 2. Either way the
// folder is left as it was.
class RunFilesTest : public test::TempFolderTest {};

TEST_F(RunFilesTest, FifosDevicesAndTheGamesOwnFilesAreRefusedBeforeAnythingIsWritten)
{
#ifdef _WIN32
    const char* device = "NUL";
#else
    const char* device = "/dev/null";
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    fs::create_symlink("Savedata.dat", "link-to-the-save");   // a new game: the save is not there yet
#endif
    fs::create_directory("folder");
    // The status RunGame must return, and a piece of the message it must write to the error
    // stream.
    struct Case {
        std::vector<const char*> args;
        int status;
        const char* said;
    };
    // The names vary in spelling as well as in target: folder/../Savedata.dat is the save by
    // another path, and Savedata.dat.bak.tmp must be reported as the backup's, not as the save's
    // temporary file. No a.journal is ever made, so its row passes only if the pipe is what gets
    // reported.
    const Case cases[] = {
        {{"--screenshot", device}, 1, "not a file"},
        {{"--record", device}, 1, "not a file"},
        {{"--demo", "1", "--screenshot", "folder"}, 1, "not a file"},
        {{"--replay", "folder"}, 1, "not a file"},
#ifndef _WIN32
        {{"--screenshot", "pipe"}, 1, "not a file"},
        {{"--record", "pipe"}, 1, "not a file"},
        {{"--replay", "pipe"}, 1, "not a file"},
        {{"--demo", "1", "--load", "pipe"}, 1, "not a file"},
        {{"--replay", "a.journal", "--save-to", "pipe"}, 1, "not a file"},
        {{"--demo", "1", "--screenshot", "link-to-the-save"}, 2, "over the save"},
#endif
        {{"--demo", "1", "--screenshot", "Savedata.dat"}, 2, "over the save"},
        {{"--demo", "1", "--screenshot", "folder/../Savedata.dat"}, 2, "over the save"},
        {{"--demo", "1", "--screenshot", "Savedata.dat.bak"}, 2, "backup"},
        {{"--record", "Savedata.dat.tmp"}, 2, "temporary file"},
        {{"--record", "Savedata.dat.bak.tmp"}, 2, "backup"},
        {{"--demo", "1", "--record", "Savedata.dat.damaged-20270104-205447"}, 2, "damaged"},
        {{"--demo", "1", "--screenshot", "settings.ini"}, 2, "settings"},
        {{"--demo", "1", "--screenshot", "settings.ini.tmp"}, 2, "settings"},
        {{"--demo", "1", "--screenshot", "Log.txt"}, 2, "log"},
    };
    // Directory order is unspecified, so the names are sorted to make two listings comparable.
    // Only names in the top folder are compared, not contents.
    const auto folder = [] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Listed after the pipe, the link and the folder are made, so that they count as already
    // there.
    const std::vector<std::string> before = folder();
    for (const Case& c : cases) {
        // A row has two or four words, so more than two means that args[3] exists. The trace then
        // reads, for example, "--demo 1 folder".
        SCOPED_TRACE(std::string(c.args[0]) + " " + c.args[1] + (c.args.size() > 2 ? std::string(" ") + c.args[3] : ""));
        RunOptions options;
        std::string error;
        // The command line itself is valid in each row; the refusal has to come from RunGame,
        // which looks at the files.
        ASSERT_TRUE(Parse(c.args, options, error)) << error;
        testing::internal::CaptureStderr();
        const int status = RunGame(options);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Compared after each row, so a file left behind is blamed on the run that made it.
        EXPECT_EQ(folder(), before);
    }
}

}  // namespace
