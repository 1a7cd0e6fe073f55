// Tests of the save file and the start-up defaults.
#include "game/game_state.h"

#include "tests/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(gen());
    return bytes;
}

std::vector<uint8_t> StateBytes()
{
    const auto* p = reinterpret_cast<const uint8_t*>(&gameState);
    return {p, p + sizeof gameState};
}

// Each test runs in a folder of its own, the working directory of the game.
class SaveFileTest : public test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::memset(&gameState, 0xCD, sizeof gameState);
    }
};

TEST_F(SaveFileTest, SaveWritesTheRecordRawAndLoadReadsEveryByteBack)
{
    const std::vector<uint8_t> bytes = RandomBytes(kGameStateSize, 1);
    std::memcpy(&gameState, bytes.data(), bytes.size());
    SaveGameState();
    EXPECT_EQ(ReadBytes("Savedata.dat"), bytes);
    EXPECT_FALSE(fs::exists("Savedata.dat.tmp"));

    std::memset(&gameState, 0, sizeof gameState);
    LoadGameState();
    EXPECT_EQ(StateBytes(), bytes);
}

TEST_F(SaveFileTest, FieldsSitAtTheirFileOffsets)
{
    std::memset(&gameState, 0, sizeof gameState);
    gameState.pocketLit[2] = 0x01020304;
    gameState.medalState[999] = 7;
    gameState.medalIsBall[0] = 1;
    gameState.ballOrbitAngle = 270.0;
    gameState.credit = 12345;
    gameState.reserved1[6] = -2;
    gameState.liftHeight = 20;
    SaveGameState();
    const std::vector<uint8_t> file = ReadBytes("Savedata.dat");
    ASSERT_EQ(file.size(), 28296u);
    auto i32 = [&](size_t offset) {
        int32_t v;
        std::memcpy(&v, &file[offset], 4);
        return v;
    };
    double orbit;
    std::memcpy(&orbit, &file[0x6D98], 8);
    EXPECT_EQ(i32(8), 0x01020304);
    EXPECT_EQ(i32(44 + 999 * 4), 7);
    EXPECT_EQ(i32(0x5DEC), 1);
    EXPECT_EQ(orbit, 270.0);
    EXPECT_EQ(i32(0x6E10), 12345);
    EXPECT_EQ(i32(0x6E20 + 24), -2);
    EXPECT_EQ(i32(0x6E84), 20);
}

TEST_F(SaveFileTest, ShortFileFillsWhatItHasAndLeavesTheRestZero)
{
    const std::vector<uint8_t> bytes = RandomBytes(100, 2);
    WriteBytes("Savedata.dat", bytes);
    LoadGameState();
    const std::vector<uint8_t> state = StateBytes();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), state.begin()));
    EXPECT_TRUE(std::all_of(state.begin() + 100, state.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(SaveFileTest, LongerFileIsReadOnlyForItsRecord)
{
    std::vector<uint8_t> bytes = RandomBytes(kGameStateSize + 500, 3);
    WriteBytes("Savedata.dat", bytes);
    LoadGameState();
    bytes.resize(kGameStateSize);
    EXPECT_EQ(StateBytes(), bytes);
}

TEST_F(SaveFileTest, InitialCopyIsUsedOnlyWithoutASaveFile)
{
    fs::create_directory("data");
    const std::vector<uint8_t> initial = RandomBytes(kGameStateSize, 4);
    WriteBytes("data/Savedata2.dat", initial);
    LoadGameState();
    EXPECT_EQ(StateBytes(), initial);

    const std::vector<uint8_t> saved = RandomBytes(kGameStateSize, 5);
    WriteBytes("Savedata.dat", saved);
    LoadGameState();
    EXPECT_EQ(StateBytes(), saved);
}

TEST_F(SaveFileTest, NoFileAtAllGivesAnAllZeroRecord)
{
    LoadGameState();
    const std::vector<uint8_t> state = StateBytes();
    EXPECT_TRUE(std::all_of(state.begin(), state.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(SaveFileTest, FailedSaveKeepsThePreviousFileAndSaysSo)
{
    const std::vector<uint8_t> previous = RandomBytes(kGameStateSize, 6);
    WriteBytes("Savedata.dat", previous);
    fs::create_directory("Savedata.dat.tmp");   // the temporary file cannot be made
    std::memset(&gameState, 0x11, sizeof gameState);

    testing::internal::CaptureStderr();
    SaveGameState();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadBytes("Savedata.dat"), previous);
    EXPECT_NE(err.find("Savedata.dat"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    EXPECT_FALSE(SaveGameStateFile("no/such/folder/Savedata.dat"));
}

#ifndef _WIN32
// A save named through a symbolic link is written where the link points, and
// the link stays; a name that is neither a regular file nor free (a folder, a
// FIFO, a link to either) is refused and left as it was, and reading one
// neither waits for a writer nor takes it for a save.
TEST_F(SaveFileTest, SavesFollowLinksAndRefuseWhatIsNoRegularFile)
{
    fs::create_directory("saves");
    fs::create_symlink("saves/real.dat", "link.dat");   // to a file not yet there
    fs::create_symlink("link.dat", "link2.dat");        // a link to the link
    std::memset(&gameState, 0x22, sizeof gameState);
    ASSERT_TRUE(SaveGameStateFile("link2.dat"));
    EXPECT_TRUE(fs::is_symlink("link.dat"));
    EXPECT_TRUE(fs::is_symlink("link2.dat"));
    EXPECT_EQ(ReadBytes("saves/real.dat"), StateBytes());
    EXPECT_FALSE(fs::exists("saves/real.dat.tmp"));
    EXPECT_FALSE(fs::exists("link2.dat.tmp"));

    ASSERT_EQ(mkfifo("pipe.dat", 0600), 0);
    fs::create_directory("folder.dat");
    fs::create_symlink("pipe.dat", "to-pipe.dat");
    fs::create_symlink("folder.dat", "to-folder.dat");
    fs::create_symlink("loop.dat", "loop.dat");
    for (const char* name : {"pipe.dat", "folder.dat", "to-pipe.dat", "to-folder.dat", "loop.dat"}) {
        SCOPED_TRACE(name);
        const fs::file_type before = fs::symlink_status(name).type();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveGameStateFile(name));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(name), std::string::npos);
        EXPECT_EQ(fs::symlink_status(name).type(), before);
        EXPECT_FALSE(LoadGameStateFile(name));
    }
    EXPECT_TRUE(fs::is_fifo("pipe.dat"));
    EXPECT_TRUE(fs::is_directory("folder.dat"));
}
#endif

TEST(StartupDefaultsTest, NewGamesGet500MedalsAndKeepRangesThatAreSet)
{
    struct Case {
        int credit;
        int range;
        int wantCredit;
        int wantRange;
    };
    const Case cases[] = {
        {0, 0, 500, 400},     // a new game
        {0, 321, 500, 400},   // no medals left: a fresh start
        {-7, 300, 500, 400},
        {35, 0, 35, 250},
        {35, 180, 35, 180},
    };
    for (const Case& c : cases) {
        std::memset(&gameState, 0, sizeof gameState);
        gameState.credit = c.credit;
        gameState.lotteryRange = c.range;
        ApplyStartupDefaults();
        EXPECT_EQ(gameState.credit, c.wantCredit) << c.credit << "/" << c.range;
        EXPECT_EQ(gameState.lotteryRange, c.wantRange) << c.credit << "/" << c.range;
    }
}

TEST(StartupDefaultsTest, CreditIsLimitedTo99999)
{
    for (const auto& [credit, want] : {std::pair{99998, 99998}, {99999, 99999}, {100000, 99999}, {5, 5}}) {
        gameState.credit = credit;
        LimitCredit();
        EXPECT_EQ(gameState.credit, want);
    }
}

}  // namespace
