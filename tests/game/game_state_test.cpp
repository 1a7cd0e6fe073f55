// Tests of the save file and the start-up defaults.
#include "game/rules/game_state.h"

#include "tests/temp_folder.h"
#include "game/record/save_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// Checks that the save file is a raw image of the global gameState, and how loading copes with
// short, long and absent files, a fallback copy and a save that fails; then the start-up defaults
// and the credit limit, on the record in memory. The file tests fill the record or a file with
// random bytes, save or load, and compare whole snapshots. Every use takes a different seed, so
// data left over from another step cannot pass for the expected bytes.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(gen());
    return bytes;
}

// Returns a copy, so later changes to gameState do not touch it.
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
        // Loading has to overwrite this filler: where a test expects zeros, they must come from
        // LoadGameState and not from a record that was already clear.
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

    // Cleared so that a match after loading can come only from the file.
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
    // Stops the test here on a wrong size, because the reads below index the buffer at fixed
    // offsets.
    ASSERT_EQ(file.size(), 28296u);
    auto i32 = [&](size_t offset) {
        int32_t v;
        // Copied byte by byte, since a position in a byte buffer need not be aligned for an int.
        std::memcpy(&v, &file[offset], 4);
        return v;
    };
    double orbit;
    std::memcpy(&orbit, &file[0x6D98], 8);
    EXPECT_EQ(i32(8), 0x01020304);
    // medalState begins at byte 44, so slot 999 lies at 44 + 3996 = 4040.
    EXPECT_EQ(i32(44 + 999 * 4), 7);
    EXPECT_EQ(i32(0x5DEC), 1);
    EXPECT_EQ(orbit, 270.0);
    EXPECT_EQ(i32(0x6E10), 12345);
    EXPECT_EQ(i32(0x6E20 + 24), -2);
    // 0x6E84 is 28292, so this field fills the last four bytes of the 28296.
    EXPECT_EQ(i32(0x6E84), 20);
}

TEST_F(SaveFileTest, ShortFileFillsWhatItHasAndLeavesTheRestZero)
{
    const std::vector<uint8_t> bytes = RandomBytes(100, 2);
    WriteBytes("Savedata.dat", bytes);
    LoadGameState();
    const std::vector<uint8_t> state = StateBytes();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), state.begin()));
    // These bytes held 0xCD before the load, so the zeros show that it cleared what the file did
    // not cover.
    EXPECT_TRUE(std::all_of(state.begin() + 100, state.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(SaveFileTest, LongerFileIsReadOnlyForItsRecord)
{
    std::vector<uint8_t> bytes = RandomBytes(kGameStateSize + 500, 3);
    WriteBytes("Savedata.dat", bytes);
    LoadGameState();
    // Drops the 500 extra bytes, leaving the part that should have been loaded.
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

    // Both files now exist with different contents, so the result shows which one is preferred.
    const std::vector<uint8_t> saved = RandomBytes(kGameStateSize, 5);
    WriteBytes("Savedata.dat", saved);
    LoadGameState();
    EXPECT_EQ(StateBytes(), saved);
}

// The files beside the save whose names begin with PREFIX.
std::vector<fs::path> FilesStartingWith(const std::string& prefix)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(".")) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    }
    return found;
}

// A damaged save starts as the rules start from it, but is first renamed
// aside, said on stderr and noted for the log, so that the next save does not
// make the damage the only copy; a sound save stays where it is.
TEST_F(SaveFileTest, DamagedSavesAreKeptAsideAndTheStartIsTheRulesOwn)
{
    std::vector<uint8_t> negative(kGameStateSize, 0);
    const int32_t minusOne = -1;
    std::memcpy(negative.data() + offsetof(GameState, credit), &minusOne, sizeof minusOne);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;   // empty with folder: a folder named as the save
        bool folder;
        const char* said;
    } cases[] = {
        {"cut at 100 bytes", RandomBytes(100, 7), false, "100 bytes"},
        {"empty", {}, false, "0 bytes"},
        {"a byte too long", std::vector<uint8_t>(kGameStateSize + 1, 0), false, "28297 bytes"},
        {"a credit below zero", negative, false, "credit -1, outside 0 to 99999"},
        {"a folder", {}, true, "not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& old : FilesStartingWith("Savedata.dat")) fs::remove_all(old);
        if (c.folder) fs::create_directory("Savedata.dat");
        else WriteBytes("Savedata.dat", c.bytes);

        testing::internal::CaptureStderr();
        LoadGameState();
        const std::string err = testing::internal::GetCapturedStderr();
        std::vector<uint8_t> expected(kGameStateSize, 0);   // as the rules read it: the bytes there, zeros after
        std::copy_n(c.bytes.begin(), std::min(c.bytes.size(), expected.size()), expected.begin());
        EXPECT_EQ(StateBytes(), expected);

        const std::vector<fs::path> aside = FilesStartingWith("Savedata.dat.damaged-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_FALSE(fs::exists("Savedata.dat"));
        if (!c.folder) {
            EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        }
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_NE(err.find(aside[0].filename().string()), std::string::npos) << err;
        EXPECT_NE(TakeSaveDamageNote().find(aside[0].filename().string()), std::string::npos);

        EXPECT_TRUE(SaveGameState());   // the next save is a sound one, beside what was kept
        EXPECT_EQ(ReadBytes("Savedata.dat"), expected);
        EXPECT_EQ(FilesStartingWith("Savedata.dat.damaged-").size(), 1u);
    }

    // A sound save stays, and the start says nothing.
    testing::internal::CaptureStderr();
    LoadGameState();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(TakeSaveDamageNote().empty());
    EXPECT_TRUE(fs::exists("Savedata.dat"));
}

// The check follows each field's own range: one value the rules never leave
// in a field, in a record that is otherwise a game's, is named with the field;
// the odd values the rules do leave (a board scrolled to its last square or
// half-way between two, the ball stock of a jackpot mode reached without a
// ball, fields not set yet) are not damage.
TEST(SaveDamageTest, AnImpossibleValueInAnyCheckedFieldIsNamedAndThePossibleOnesAreNot)
{
    const struct {
        void (*set)(GameState&);
        const char* said;   // "" for a sound record
    } cases[] = {
        {[](GameState&) {}, ""},
        {[](GameState& s) { s.boardPosition = -2560; }, ""},
        {[](GameState& s) { s.boardPosition = -1296; }, ""},
        {[](GameState& s) { s.ballStock = -1; s.slotState = 14; }, ""},
        {[](GameState& s) { s.lotteryRange = 0; s.challengeNeeded = 0; s.liftHeight = 0; }, ""},
        {[](GameState& s) { s.discAngle = 359.5f; s.reelAngle[2] = -359.9f; s.cameraAdvance = 620; }, ""},
        {[](GameState& s) { s.medalState[999] = -500; s.medalLevel[999] = -1; s.medalY[999] = -252; }, ""},
        {[](GameState& s) { s.payoutQueue = 2000000; s.pusherPosition = 3.5f; s.reserved1[3] = -7; }, ""},
        {[](GameState& s) { s.pocketLit[1] = 2; }, "pocketLit[1] 2"},
        {[](GameState& s) { s.pocketTimer[0] = -1; }, "pocketTimer[0] -1"},
        {[](GameState& s) { s.pusherMode = 3; }, "pusherMode 3"},
        {[](GameState& s) { s.pusherSpeed = INFINITY; }, "pusherSpeed inf"},
        {[](GameState& s) { s.aimOffset = 95; }, "aimOffset 95"},
        {[](GameState& s) { s.discAngle = 360; }, "discAngle 360"},
        {[](GameState& s) { s.medalState[17] = 8; }, "medalState[17] 8, not one of its states"},
        {[](GameState& s) { s.medalLevel[3] = 6; }, "medalLevel[3] 6"},
        {[](GameState& s) { s.medalX[500] = std::nanf(""); }, "medalX[500] nan"},
        {[](GameState& s) { s.medalIsBall[0] = -1; }, "medalIsBall[0] -1"},
        {[](GameState& s) { s.ballState = 5; }, "ballState 5"},
        {[](GameState& s) { s.ballOrbitAngle = std::nan(""); }, "ballOrbitAngle nan"},
        {[](GameState& s) { s.stock = 5; }, "stock 5, outside 0 to 4"},
        {[](GameState& s) { s.lotteryRange = 159; }, "lotteryRange 159, outside 160 to 500 (or 0)"},
        {[](GameState& s) { s.reelAngle[0] = 0.5f; }, "reelAngle[0] 0.5"},
        {[](GameState& s) { s.payoutQueue = -1; }, "payoutQueue -1, outside 0 to any"},
        {[](GameState& s) { s.jackpotPool = 10000; }, "jackpotPool 10000"},
        {[](GameState& s) { s.jackpotAccumulator = -0.5f; }, "jackpotAccumulator -0.5"},
        {[](GameState& s) { s.boardPosition = -2576; }, "boardPosition -2576, outside -2560 to 0"},
        {[](GameState& s) { s.boardPosition = 16; }, "boardPosition 16"},
        {[](GameState& s) { s.messageIndex = 8; }, "messageIndex 8"},
        {[](GameState& s) { s.lostCount = -3; }, "lostCount -3"},
        {[](GameState& s) { s.wonCount = -3; }, "wonCount -3"},
        {[](GameState& s) { s.ballStock = -2; }, "ballStock -2"},
        {[](GameState& s) { s.jackpotCounted = 10000; }, "jackpotCounted 10000"},
        {[](GameState& s) { s.jackpotToCount = -1; }, "jackpotToCount -1"},
        {[](GameState& s) { s.jackpotTaken = 2; }, "jackpotTaken 2"},
        {[](GameState& s) { s.feverPhase = 11; }, "feverPhase 11"},
        {[](GameState& s) { s.feverTimer = -1; }, "feverTimer -1"},
        {[](GameState& s) { s.feverWidthA = 528; }, "feverWidthA 528"},
        {[](GameState& s) { s.feverWidthB = -16; }, "feverWidthB -16"},
        {[](GameState& s) { s.feverClock = 6008; }, "feverClock 6008"},
        {[](GameState& s) { s.feverCount = -1; }, "feverCount -1"},
        {[](GameState& s) { s.feverMultiplier = 5; }, "feverMultiplier 5"},
        {[](GameState& s) { s.credit = 100000; }, "credit 100000"},
        {[](GameState& s) { s.windowSizeOption = 3; }, "windowSizeOption 3"},
        {[](GameState& s) { s.screenModeOption = -1; }, "screenModeOption -1"},
        {[](GameState& s) { s.medalModelOption = 2; }, "medalModelOption 2"},
        {[](GameState& s) { s.slotPresentation = 5; }, "slotPresentation 5"},
        {[](GameState& s) { s.slotStage = -2; }, "slotStage -2"},
        {[](GameState& s) { s.slotCounter = -1; }, "slotCounter -1"},
        {[](GameState& s) { s.slotTickCounter = -1; }, "slotTickCounter -1"},
        {[](GameState& s) { s.reelTarget[2] = 15; }, "reelTarget[2] 15"},
        {[](GameState& s) { s.slotClass = -2; }, "slotClass -2"},
        {[](GameState& s) { s.challengeNeeded = 4; }, "challengeNeeded 4"},
        {[](GameState& s) { s.challengePresses = -1; }, "challengePresses -1"},
        {[](GameState& s) { s.challengeReelAngle = -360; }, "challengeReelAngle -360"},
        {[](GameState& s) { s.cameraLift = 170; }, "cameraLift 170"},
        {[](GameState& s) { s.cameraAdvance = -10; }, "cameraAdvance -10"},
        {[](GameState& s) { s.slotState = 20; }, "slotState 20"},
        {[](GameState& s) { s.liftHeight = 22; }, "liftHeight 22"},
    };
    for (const auto& c : cases) {
        GameState state{};
        state.credit = 500;
        state.lotteryRange = 400;
        c.set(state);
        const std::string damage = SaveDamageOf(state);
        if (*c.said == '\0') {
            EXPECT_EQ(damage, "");
        } else {
            EXPECT_EQ(damage.rfind(c.said, 0), 0u) << damage << " where " << c.said << " was to be said";
        }
    }
}

// Each save keeps the one it replaces as Savedata.dat.bak, when that is a
// whole save, so that one bad write never costs everything.
TEST_F(SaveFileTest, EachSaveKeepsTheSaveItReplacesAsTheBackup)
{
    std::memset(&gameState, 0x31, sizeof gameState);
    ASSERT_TRUE(SaveGameState());
    EXPECT_FALSE(fs::exists("Savedata.dat.bak"));   // nothing to keep yet
    const std::vector<uint8_t> first = StateBytes();
    std::memset(&gameState, 0x32, sizeof gameState);
    ASSERT_TRUE(SaveGameState());
    EXPECT_EQ(ReadBytes("Savedata.dat.bak"), first);
    std::memset(&gameState, 0x33, sizeof gameState);
    AutosaveGameState();
    ASSERT_TRUE(SaveGameState());   // the autosave lands first, then this save replaces it
    EXPECT_EQ(ReadBytes("Savedata.dat"), StateBytes());
    EXPECT_EQ(ReadBytes("Savedata.dat.bak"), StateBytes());   // the autosave's, the same record
    WriteBytes("Savedata.dat", RandomBytes(50, 9));   // no whole save: the backup stays as it was
    ASSERT_TRUE(SaveGameState());
    EXPECT_EQ(ReadBytes("Savedata.dat.bak"), StateBytes());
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

    EXPECT_FALSE(SaveGameStateFile(GamePath("no/such/folder/Savedata.dat")));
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
    ASSERT_TRUE(SaveGameStateFile(GamePath("link2.dat")));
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
        EXPECT_FALSE(SaveGameStateFile(GamePath(name)));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(name), std::string::npos);
        EXPECT_EQ(fs::symlink_status(name).type(), before);
        EXPECT_FALSE(LoadGameStateFile(GamePath(name)));
    }
    EXPECT_TRUE(fs::is_fifo("pipe.dat"));
    EXPECT_TRUE(fs::is_directory("folder.dat"));
}

// A save replaced keeps the mode of the one it replaces, and a new backup
// the mode of the save it keeps: a player's 0600 save stays theirs alone
// (it came back 0644). A new save takes the usual mode.
TEST_F(SaveFileTest, ReplacedSavesAndTheirBackupsKeepTheSavesMode)
{
    const auto mode = [](const char* name) { return fs::status(name).permissions() & fs::perms::all; };
    std::memset(&gameState, 0x41, sizeof gameState);
    ASSERT_TRUE(SaveGameState());
    const fs::perms usual = mode("Savedata.dat");
    EXPECT_EQ(usual & (fs::perms::owner_read | fs::perms::owner_write), fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::perms kept : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}) {
        fs::remove("Savedata.dat.bak");
        fs::permissions("Savedata.dat", kept);
        ASSERT_TRUE(SaveGameState());
        EXPECT_EQ(mode("Savedata.dat"), kept);
        EXPECT_EQ(mode("Savedata.dat.bak"), kept);
        AutosaveGameState();
        ASSERT_TRUE(SaveGameState());   // the autosave ended first
        EXPECT_EQ(mode("Savedata.dat"), kept);
        ASSERT_TRUE(SaveGameStateFile(GamePath("Savedata.dat")));
        EXPECT_EQ(mode("Savedata.dat"), kept);
    }
}
#else
// Windows opens its devices by their names (NUL, CON) in any folder: a save
// named so is refused and nothing is written to the device, as for a folder.
TEST_F(SaveFileTest, SavesRefuseDevicesAndFolders)
{
    fs::create_directory("folder.dat");
    std::memset(&gameState, 0x22, sizeof gameState);
    for (const char* name : {"NUL", "CON", "folder.dat"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveGameStateFile(GamePath(name)));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(name), std::string::npos);
        EXPECT_FALSE(LoadGameStateFile(GamePath(name)));
    }
    EXPECT_TRUE(fs::is_directory("folder.dat"));
    EXPECT_TRUE(fs::is_empty("folder.dat"));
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
    // Credit decides first: at zero or below, both values are reset, even a range of 321. With
    // credit left, only a range of 0 is replaced, by 250 and not 400, while 180 stays.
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
    // Covers one below the limit, the limit itself and one above, which is cut back to 99999.
    for (const auto& [credit, want] : {std::pair{99998, 99998}, {99999, 99999}, {100000, 99999}, {5, 5}}) {
        gameState.credit = credit;
        LimitCredit();
        EXPECT_EQ(gameState.credit, want);
    }
}

}  // namespace
