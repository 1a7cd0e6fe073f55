// Tests of the keyboard state: the virtual-key table and the refresh rules.
#include "engine/input/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "engine/core/time_random.h"

namespace {

// Drives the keyboard layer from a fake key table and a fake clock, so a test decides which keys
// are held and when time moves. The fixture installs both before starting the layer and removes
// them after stopping it. Source and Clock reach the test's values through these globals, which
// SetUp resets. A test that wants a fresh reading changes g_vk and then advances g_now.
uint8_t g_vk[kKeyCount];
int g_sourceReads;
int32_t g_now;

void Source(uint8_t vkState[kKeyCount])
{
    // Counted so that a test can tell a cached answer from a new read.
    ++g_sourceReads;
    std::memcpy(vkState, g_vk, kKeyCount);
}
int32_t Clock()
{
    return g_now;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(g_vk, 0, sizeof g_vk);
        g_sourceReads = 0;
        g_now = 100;
        SetMillisecondClock(Clock);
        SetVirtualKeySource(Source);
        StartInput();
    }
    void TearDown() override
    {
        StopInput();
        SetVirtualKeySource(nullptr);
        SetMillisecondClock(nullptr);
    }
    // Presses one virtual key alone and returns the key codes that read down.
    std::set<int> CodesDownFor(int vk)
    {
        std::memset(g_vk, 0, sizeof g_vk);
        g_vk[vk] = 0x80;
        // Without a new tick the layer would answer with the keys of the previous call.
        ++g_now;
        uint8_t states[kKeyCount];
        GetAllKeyStates(states);
        std::set<int> down;
        for (int code = 0; code < kKeyCount; ++code) {
            if (states[code]) down.insert(code);
        }
        return down;
    }
};

TEST_F(KeyboardTest, EveryMappedKeyReachesItsCode)
{
    const std::map<int, std::set<int>> expected = {
        {'A', {30}}, {'Z', {44}}, {'X', {45}}, {'S', {31}}, {'T', {20}}, {'0', {11}}, {'1', {2}},
        {27, {1}}, {32, {57}}, {37, {203}}, {39, {205}}, {38, {200}}, {40, {208}},
        {13, {28, 156}},   // the one Return key sets the main and the pad Enter codes
        {112, {59}}, {113, {60}}, {114, {61}}, {116, {63}}, {122, {87}}, {123, {88}},
        {96, {82}}, {105, {73}}, {111, {181}}, {186, {146}}, {226, {43}}, {19, {197}},
    };
    // Comparing whole sets also catches a code that reads down without belonging to the key.
    for (const auto& [vk, codes] : expected) EXPECT_EQ(CodesDownFor(vk), codes) << "virtual key " << vk;

    int rows = 0;
    // The table ends at the row whose virtual key is 0xFFFF.
    for (const VirtualKeyRow* row = GetVirtualKeyTable(); row->virtualKey != 0xFFFF; ++row) {
        ++rows;
        // Tests membership, not equality, because one key may set several codes, as Return does
        // with 28 and 156.
        EXPECT_TRUE(CodesDownFor(row->virtualKey).count(row->keyCode)) << "virtual key " << row->virtualKey;
    }
    EXPECT_EQ(rows, 99);
}

TEST_F(KeyboardTest, UnmappedVirtualKeysReadAsUp)
{
    for (const int vk : {0, 1, 7, 92, 93, 124, 200, 255}) EXPECT_TRUE(CodesDownFor(vk).empty()) << vk;
}

TEST_F(KeyboardTest, StateIsReadAtMostOncePerMillisecondTick)
{
    g_vk['Z'] = 0x80;
    EXPECT_EQ(IsKeyDown(44), 1);
    const int reads = g_sourceReads;
    g_vk['Z'] = 0;
    EXPECT_EQ(IsKeyDown(44), 1);   // same tick: the old state
    EXPECT_EQ(g_sourceReads, reads);
    ++g_now;
    EXPECT_EQ(IsKeyDown(44), 0);
    // Codes outside 0 to 255 read as up.
    EXPECT_EQ(IsKeyDown(-1), 0);
    EXPECT_EQ(IsKeyDown(256), 0);
}

TEST_F(KeyboardTest, FirstQueryAfterTheInputStoppedLeavesTheBufferUnwritten)
{
    g_vk['Z'] = 0x80;
    StopInput();
    uint8_t states[kKeyCount];
    // A filler that is neither 0 nor 1 shows whether the call wrote to the buffer.
    std::memset(states, 0xAB, sizeof states);
    EXPECT_EQ(GetAllKeyStates(states), 0);
    EXPECT_EQ(states[44], 0xAB);
    EXPECT_TRUE(IsInputRunning());
    ++g_now;
    GetAllKeyStates(states);
    EXPECT_EQ(states[44], 1);

    StopInput();
    EXPECT_EQ(IsKeyDown(44), 0);   // starts the layer again, reports up
    // The clock has not moved, yet the held key now shows: the restarting query did not use up
    // this tick's read.
    EXPECT_EQ(IsKeyDown(44), 1);
}

}  // namespace
