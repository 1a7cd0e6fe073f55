// Tests of the log text and the tracked allocator's dump and check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/core/time_random.h"
#include "tests/temp_folder.h"

namespace {

// Compares the log byte by byte under a clock that the tests set by hand, and checks the tracked
// allocator through its counters and reports. Clock returns this value, and SetUp installs it
// before OpenLog so that log times count from 5000. The allocator writes its dump and damage
// reports to the same log, which is why its tests share the fixture. TearDown closes the log and
// gives the system clock back before the folder goes.
int32_t g_now;
int32_t Clock()
{
    return g_now;
}

class LogTest : public test::TempFolderTest {
protected:
    // The time at OpenLog becomes the log's zero: a line written at 5012 is stamped 12.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        g_now = 5000;
        SetMillisecondClock(Clock);
        SetLogOutputEnabled(1);
        OpenLog(dir_.string());
    }
    void TearDown() override
    {
        CloseLog();
        SetLogOutputEnabled(0);
        SetMillisecondClock(nullptr);
        TempFolderTest::TearDown();
    }
    std::string LogText()
    {
        const std::vector<uint8_t> bytes = ReadBytes("Log.txt");
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(LogTest, LinesCarryTimeIndentationAndCrLfAndContinuationsJoinTheLine)
{
    EXPECT_EQ(WriteLog("開始\n"), -1);
    g_now = 5012;
    LogIndentUp();
    // Time and indentation are put once per call, at the start of a line, so the second line
    // inside this text gets neither.
    WriteLog("一行目\n二行目\n");
    WriteLog("続き... ");
    // The previous text had no line end, so this one joins it under the old stamp of 12, and the
    // 100 first shows on the next line.
    g_now = 5100;
    WriteLog("完了\n");
    LogIndentDown();
    LogIndentDown();   // never below 0
    WriteLogFormat("%d枚", 12);
    // A text that already contains \r\n is passed on as it is, its last bare \n included.
    WriteLog("既に\r\nある\n");
    EXPECT_EQ(LogText(),
              "0:開始\r\n"
              "12:\t一行目\r\n二行目\r\n"
              "12:\t続き... 完了\r\n"
              "100:12枚\r\n"
              "100:既に\r\nある\n");
}

TEST_F(LogTest, TrailByte5CIsNotALineEndAndLongTextsAreWhole)
{
    WriteLog("ソ\n");   // 0x83 0x5C: the trail byte looks like a backslash, not a line end
    EXPECT_EQ(LogText(), "0:\x83\x5C\r\n");
    EXPECT_EQ(ConvertLineEnds("\x83\n"), "\x83\n");   // a lead byte swallows the next byte
    // Each \n grows to two bytes, so 600 become 1200 with nothing cut off.
    const std::string many(600, '\n');
    EXPECT_EQ(ConvertLineEnds(many.c_str()).size(), 1200u);
}

TEST_F(LogTest, DisabledLogWritesNothing)
{
    // SetUp has already opened a log, so its file must go before the disabled reopening can show
    // that none is made.
    CloseLog();
    std::filesystem::remove("Log.txt");
    SetLogOutputEnabled(0);
    OpenLog(dir_.string());
    WriteLog("見えない\n");
    EXPECT_FALSE(std::filesystem::exists("Log.txt"));
}

TEST_F(LogTest, DumpListsBlocksNewestFirstWithTotals)
{
    // Other code may hold blocks already, so the checks below use differences from these two
    // values.
    const int64_t total = GetAllocatedTotal();
    const int count = GetAllocatedCount();
    void* oldest = EngineAlloc(10, "first.cpp", 1);
    void* middle = EngineAlloc(20, "a_rather_long_source_name.cpp", 2);
    void* newest = EngineAllocZeroed(30, "third.cpp", 3);
    // The unprintable 0x01 appears as a dot in the text column and as 01 in the hex column.
    std::memcpy(oldest, "HELLO\x01", 6);
    EXPECT_EQ(EngineFree(middle), 0);
    EXPECT_EQ(EngineFree(nullptr), 0);
    EXPECT_EQ(GetAllocatedCount(), count + 2);
    // The freed 20 bytes no longer count: 10 + 30 = 40.
    EXPECT_EQ(GetAllocatedTotal(), total + 40);
    DumpAllocations();
    const std::string log = LogText();
    const size_t third = log.find("file:third.cpp");
    const size_t first = log.find("file:first.cpp");
    ASSERT_NE(third, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(third, first);
    EXPECT_EQ(log.find("source_name"), std::string::npos);   // freed: not listed
    // 10 / 1024 is 0.0098, printed as 0.010.
    EXPECT_NE(log.find("\tsize:10(0.010kb)  file:first.cpp  line:1  ID:"), std::string::npos);
    EXPECT_NE(log.find("data:<HELLO.") , std::string::npos);
    EXPECT_NE(log.find("[48 45 4c 4c 4f 01 "), std::string::npos);
    EXPECT_NE(log.find("Alloc num:" + std::to_string(count + 2)), std::string::npos);

    void* grown = EngineRealloc(oldest, 5000, "first.cpp", 1);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "HELLO\x01", 6), 0);
    // Growing keeps the old bytes and fills the new ones with zero. The total becomes 5000 + 30.
    EXPECT_EQ(static_cast<uint8_t*>(grown)[4999], 0);
    EXPECT_EQ(GetAllocatedTotal(), total + 5030);
    EXPECT_EQ(CheckAllocations(), 0);
    EngineFree(grown);
    EngineFree(newest);
    EXPECT_EQ(GetAllocatedCount(), count);
}

TEST_F(LogTest, DamagedHeaderIsReported)
{
    char* block = static_cast<char*>(EngineAlloc(8, "victim.cpp", 7));
    char* newer = static_cast<char*>(EngineAlloc(8, "newer.cpp", 8));
    EXPECT_EQ(CheckAllocations(), 0);
    // Any header byte a neighbour can reach: from the recorded size (an
    // overrun from below) to the byte right before the block (an underrun).
    for (int at = 0; at < static_cast<int>(sizeof(AllocationHeader)); ++at) {
        // The header lies directly before the block, so this index runs from minus its size up to
        // -1.
        char& byte = block[at - static_cast<int>(sizeof(AllocationHeader))];
        // Flipping a bit is sure to change the byte, and the same flip restores it. The passing
        // check that follows shows that one finding doesn't stick.
        byte ^= 0x40;
        EXPECT_EQ(CheckAllocations(), -1) << "header byte " << at;
        byte ^= 0x40;
        EXPECT_EQ(CheckAllocations(), 0) << "header byte " << at;
    }
    EXPECT_NE(LogText().find("以下のメモリ確保情報が破損しました"), std::string::npos);
    EXPECT_NE(LogText().find("file:victim.cpp"), std::string::npos);
    EngineFree(newer);
    EngineFree(block);
}

}  // namespace
