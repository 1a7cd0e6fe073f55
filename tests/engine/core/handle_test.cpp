// Tests of the handle tables and the handle chain.
#include "engine/core/handle.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/memory.h"

namespace {

// Checks the tables that hand out integer handles for their slots, and the linked chain that keeps
// handles in order. The fixture resets the tables before and after each test, so the check counter
// and the slots begin at 0 and exact handle values can be expected. Tests allocate through
// NewSound, release some handles, and then compare the slot, the check number and the table's
// counters. The chain test needs no table.
class HandleTest : public ::testing::Test {
protected:
    void SetUp() override { ResetHandleTables(); }
    void TearDown() override { ResetHandleTables(); }
    HandleTable& Sounds() { return *GetHandleTable(kHandleSound); }
    Handle NewSound() { return AllocateHandleSlot(Sounds(), 64); }
};

// The type begins at bit 27, the check number at bit 16, and the slot fills the low bits: 2 << 27
// is 0x10000000, 5 << 16 is 0x50000, plus 3. The second allocation has check 1 and slot 1, giving
// 0x10010001.
TEST_F(HandleTest, HandlesCarryTypeCheckCountAndSlot)
{
    EXPECT_EQ(MakeHandle(kHandleSound, 5, 3), 0x10050003);
    EXPECT_EQ(HandleTypeOf(0x10050003), 2);
    EXPECT_EQ(HandleCheckOf(0x10050003), 5);
    EXPECT_EQ(HandleIndexOf(0x10050003), 3);
    EXPECT_EQ(NewSound(), 0x10000000);
    EXPECT_EQ(NewSound(), 0x10010001);
}

TEST_F(HandleTest, ResolveRefusesForeignStaleAndDamagedHandles)
{
    const Handle sound = NewSound();
    EXPECT_NE(ResolveHandle(Sounds(), sound), nullptr);
    const Handle image = AllocateHandleSlot(*GetHandleTable(kHandleImage), 16);
    // The last three have the right type but a slot far too high, a slot not taken yet, and the
    // wrong check number for a live slot.
    for (const Handle bad : {image, Handle(-1), Handle(0x7FFFFFFF), MakeHandle(kHandleSound, 0, 4096),
                             MakeHandle(kHandleSound, 0, 1), MakeHandle(kHandleSound, 1, 0)}) {
        EXPECT_EQ(ResolveHandle(Sounds(), bad), nullptr) << std::hex << bad;
        EXPECT_EQ(ReleaseHandleSlot(Sounds(), bad), -1);
    }
    EXPECT_EQ(ReleaseHandleSlot(Sounds(), sound), 0);
    EXPECT_EQ(ResolveHandle(Sounds(), sound), nullptr);   // stale now
    EXPECT_EQ(ReleaseHandleSlot(Sounds(), sound), -1);
}

TEST_F(HandleTest, SlotsAreTakenAtTheHighWaterMarkAndItFallsPastEmptySlots)
{
    const Handle a = NewSound(), b = NewSound(), c = NewSound();
    EXPECT_EQ(Sounds().highWater, 3);
    ReleaseHandleSlot(Sounds(), b);
    EXPECT_EQ(Sounds().highWater, 3);
    ReleaseHandleSlot(Sounds(), c);
    EXPECT_EQ(Sounds().highWater, 1);   // past the empty middle slot
    const Handle d = NewSound();
    EXPECT_EQ(HandleIndexOf(d), 1);
    ReleaseHandleSlot(Sounds(), a);
    const Handle e = NewSound();
    EXPECT_EQ(HandleIndexOf(e), 2);     // slot 0 is free, but highWater comes first
    // The fifth allocation since the reset, counted from 0. Releases don't give check numbers
    // back.
    EXPECT_EQ(HandleCheckOf(e), 4);
    ReleaseHandleSlot(Sounds(), d);
    ReleaseHandleSlot(Sounds(), e);
    EXPECT_EQ(Sounds().highWater, 0);
    EXPECT_EQ(HandleIndexOf(NewSound()), 0);
}

TEST_F(HandleTest, FullTableRefusesAndAFreedSlotIsFoundByTheScan)
{
    HandleTable& fonts = *GetHandleTable(kHandleFont);
    std::vector<Handle> handles;
    for (int i = 0; i < 40; ++i) handles.push_back(AllocateHandleSlot(fonts, 8));
    EXPECT_EQ(AllocateHandleSlot(fonts, 8), -1);   // the 41st
    // A hole in the middle leaves highWater at the top, so the next allocation has no room there
    // and must scan for slot 7.
    ReleaseHandleSlot(fonts, handles[7]);
    const Handle again = AllocateHandleSlot(fonts, 8);
    EXPECT_EQ(HandleIndexOf(again), 7);
    EXPECT_EQ(fonts.liveCount, 40);
}

TEST_F(HandleTest, CheckCounterWrapsAfter2048Allocations)
{
    // Releasing at once keeps the slot at 0 while the check number runs from 0 to 2047 and back to
    // 0, so the next handle equals the very first.
    for (int i = 0; i < 2048; ++i) ReleaseHandleSlot(Sounds(), NewSound());
    EXPECT_EQ(Sounds().nextCheck, 0);
    EXPECT_EQ(NewSound(), 0x10000000);
}

int g_deleted;
int DeleteCounting(Handle handle)
{
    ++g_deleted;
    return ReleaseHandleSlot(*GetHandleTable(kHandleSound), handle);
}

TEST_F(HandleTest, DeleteAllReleasesEveryLiveHandle)
{
    const int before = GetAllocatedCount();
    for (int i = 0; i < 5; ++i) NewSound();
    // Frees the third handle, check 2 in slot 2. DeleteAllHandles must step over the hole and call
    // back for the other four.
    ReleaseHandleSlot(Sounds(), MakeHandle(kHandleSound, 2, 2));
    g_deleted = 0;
    DeleteAllHandles(Sounds(), DeleteCounting);
    EXPECT_EQ(g_deleted, 4);
    EXPECT_EQ(Sounds().liveCount, 0);
    EXPECT_EQ(Sounds().highWater, 0);
    EXPECT_EQ(GetAllocatedCount(), before);
}

// Nodes go in behind the head, giving 102, 101, 100. Unlinking 101 must mend both directions: the
// walk checks the forward links, and tail.previous the backward one.
TEST(HandleChainTest, NewestMemberIsVisitedFirst)
{
    HandleChain chain;
    InitializeHandleChain(chain);
    EXPECT_EQ(chain.head.next, &chain.tail);
    HandleChainNode nodes[3];
    for (int i = 0; i < 3; ++i) InsertHandleChain(chain, nodes[i], 100 + i, &nodes[i]);
    UnlinkHandleChain(nodes[1]);
    std::vector<Handle> walked;
    for (HandleChainNode* n = chain.head.next; n != &chain.tail; n = n->next) walked.push_back(n->handle);
    EXPECT_EQ(walked, (std::vector<Handle>{102, 100}));
    EXPECT_EQ(chain.tail.previous, &nodes[0]);
}

}  // namespace
