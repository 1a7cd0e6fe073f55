// handle.cpp - handle tables.
//
// Allocation takes slot highWater while it is below the capacity, else the
// first free slot from 0; release lowers highWater past the empty slots at
// the top. The check counter of each type runs 0 .. 2047 and wraps.
#include "engine/core/handle.h"

#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/memory.h"

namespace {

// One row per type that has a table; kHandleNetwork has none, so GetHandleTable gives null for it.
// The row order must match the slot arrays listed in Prepare, and each capacity must equal the
// length of its array in HandleTablesState, because the index checks go by the capacity alone.
constexpr HandleTypeRules kRules[] = {
    {kHandleImage, 32768, "グラフィックの数が許容量を越えました終了します", true, "メモリの確保に失敗しました", true},
    {kHandleSound, 4096, "サウンドの数が許容量を越えました\n", false, "メモリ領域の確保に失敗しました in AddSoundData\n", false},
    {kHandleMovie, 100, nullptr, false, nullptr, false},
    {kHandleFont, 40, nullptr, false, nullptr, false},
    {kHandleMask, 512, nullptr, false, nullptr, false},
    {kHandleKeyInput, 256, nullptr, false, nullptr, false},
    {kHandleMusic, 256, "ミュージックデータの数が許容量を越えました終了します\n", false,
     "メモリ領域の確保に失敗しました in AddMusicData\n", false},
    {kHandleLight, 4096, nullptr, false, nullptr, false},
    {kHandleSoftImage, 8192, nullptr, false, nullptr, false},
};
constexpr int kTypeCount = sizeof kRules / sizeof kRules[0];

struct HandleTablesState {
    void* imageSlots[32768];
    void* soundSlots[4096];
    void* movieSlots[100];
    void* fontSlots[40];
    void* maskSlots[512];
    void* keyInputSlots[256];
    void* musicSlots[256];
    void* lightSlots[4096];
    void* softImageSlots[8192];
    HandleTable tables[kTypeCount];
    // False from static zero-initialisation, which lets the first Prepare build the tables
    // whichever caller comes first.
    bool ready;
};

HandleTablesState g_handles;

void Prepare()
{
    if (g_handles.ready) return;
    void** slots[kTypeCount] = {g_handles.imageSlots, g_handles.soundSlots, g_handles.movieSlots,
                                g_handles.fontSlots,  g_handles.maskSlots,  g_handles.keyInputSlots,
                                g_handles.musicSlots, g_handles.lightSlots, g_handles.softImageSlots};
    for (int k = 0; k < kTypeCount; ++k) g_handles.tables[k] = HandleTable{&kRules[k], slots[k], 0, 0, 0};
    g_handles.ready = true;
}

// A fatal message does not come back, so the callers' return of kInvalidHandle is reached only for
// logged or null messages. With a null message nothing happens, whatever the fatal flag says.
void Report(const char* message, bool fatal)
{
    if (!message) return;
    if (fatal) FatalError(message);
    WriteLog(message);
}

}  // namespace

HandleTable* GetHandleTable(HandleType type)
{
    Prepare();
    for (HandleTable& table : g_handles.tables) {
        if (table.rules->type == type) return &table;
    }
    return nullptr;
}

// Type 1, check 5 and index 3 give (5 | 1 << 11) = 0x805 in the upper half, so the handle is
// 0x08050003. The parts are not masked: a check above 2047 or an index above 65535 would spill
// into the neighbouring field. The highest type, 14, still leaves bit 31 clear.
Handle MakeHandle(HandleType type, int checkCount, int index)
{
    return static_cast<Handle>(static_cast<uint32_t>(index) |
                               ((static_cast<uint32_t>(checkCount) | (static_cast<uint32_t>(type) << 11)) << 16));
}

int HandleTypeOf(Handle handle)
{
    // The mask drops the copies of the sign bit that the shift may bring in; kInvalidHandle reads
    // as 15, which no type uses.
    return (handle >> 27) & 0xF;
}

int HandleIndexOf(Handle handle)
{
    return handle & 0xFFFF;
}

int HandleCheckOf(Handle handle)
{
    return (handle >> 16) & 0x7FF;
}

Handle AllocateHandleSlot(HandleTable& table, size_t recordSize, void** recordOut)
{
    const HandleTypeRules& rules = *table.rules;
    // Besides refusing a full table, this guarantees the scan below an empty slot, so that loop
    // needs no bound of its own.
    if (table.liveCount >= rules.capacity) {
        Report(rules.fullMessage, rules.fullIsFatal);
        return kInvalidHandle;
    }
    int slot = table.highWater;
    if (slot >= rules.capacity) {
        slot = 0;
        while (table.slots[slot]) ++slot;
    }
    void* record = EngineAllocZeroed(recordSize < 4 ? 4 : recordSize, "handle", 0);
    if (!record) {
        Report(rules.allocMessage, rules.allocIsFatal);
        return kInvalidHandle;
    }
    // The counter belongs to the table, not to the slot, and moves on only once a record exists: a
    // failed allocation uses up no value. After 2047 the mask gives 2048 & 0x7FF = 0.
    const int32_t check = table.nextCheck;
    std::memcpy(record, &check, sizeof check);
    table.nextCheck = (table.nextCheck + 1) & 0x7FF;
    table.slots[slot] = record;
    table.liveCount += 1;
    // A slot found by the scan lies below the mark and leaves it where it is.
    if (slot == table.highWater) table.highWater += 1;
    if (rules.type == kHandleSound) {
        if (table.highWater < slot + 1) table.highWater = slot + 1;
        if (table.highWater < table.liveCount) table.highWater = table.liveCount;
    }
    if (recordOut) *recordOut = record;
    return MakeHandle(rules.type, check, slot);
}

void* ResolveHandle(const HandleTable& table, Handle handle)
{
    if (handle < 0) return nullptr;
    if (HandleTypeOf(handle) != table.rules->type) return nullptr;
    const int index = HandleIndexOf(handle);
    // The index field reaches 65535, beyond every table's capacity, so it is checked before the
    // slot is read.
    if (index >= table.rules->capacity) return nullptr;
    void* record = table.slots[index];
    if (!record) return nullptr;
    int32_t check;
    std::memcpy(&check, record, sizeof check);
    // A slot used again holds a newer count: a handle made with check 5 fails once the slot's
    // record carries 6.
    if (check != HandleCheckOf(handle)) return nullptr;
    return record;
}

int ReleaseHandleSlot(HandleTable& table, Handle handle)
{
    void* record = ResolveHandle(table, handle);
    if (!record) return -1;
    const int index = HandleIndexOf(handle);
    table.liveCount -= 1;
    table.slots[index] = nullptr;
    // Only emptying the top slot moves the mark. With slots 0 to 2 taken, releasing 1 leaves it at
    // 3, so the next allocation takes slot 3; releasing 2 as well drops it to 1, and slot 1 is
    // next.
    if (index == table.highWater - 1) {
        while (table.highWater > 0 && !table.slots[table.highWater - 1]) table.highWater -= 1;
    }
    EngineFree(record);
    return 0;
}

void DeleteAllHandles(HandleTable& table, int (*deleteOne)(Handle))
{
    // The mark is read again on each pass because deleteOne may release the slot and lower it;
    // slots above the mark are empty, so an earlier end skips nothing.
    for (int index = 0; index < table.highWater; ++index) {
        void* record = table.slots[index];
        if (!record) continue;
        int32_t check;
        std::memcpy(&check, record, sizeof check);
        deleteOne(MakeHandle(table.rules->type, check, index));
    }
}

// Records are freed directly, without a type's own delete function, so resources they refer to are
// not released here. As the counters restart, a handle kept from before can match a new record:
// the first image handle is 0x08000000 each time.
void ResetHandleTables()
{
    Prepare();
    for (HandleTable& table : g_handles.tables) {
        for (int i = 0; i < table.highWater; ++i) {
            EngineFree(table.slots[i]);
            table.slots[i] = nullptr;
        }
        table.liveCount = table.highWater = table.nextCheck = 0;
    }
}

// Must run before the first insertion, which follows head.next. The sentinels point at each other
// inside the chain, so a chain that is copied or moved needs initialising again.
void InitializeHandleChain(HandleChain& chain)
{
    chain.head = HandleChainNode{kInvalidHandle, nullptr, nullptr, &chain.tail};
    chain.tail = HandleChainNode{kInvalidHandle, nullptr, &chain.head, nullptr};
}

void InsertHandleChain(HandleChain& chain, HandleChainNode& node, Handle handle, void* record)
{
    node.handle = handle;
    node.record = record;
    node.previous = &chain.head;
    node.next = chain.head.next;
    // The old first node, or the tail of an empty chain, is reached through head.next, so it is
    // relinked before head.next is overwritten.
    chain.head.next->previous = &node;
    chain.head.next = &node;
}

// The sentinels guarantee both neighbours, so no end needs a special case. The node keeps its old
// links; unlink it once, and before its record is freed.
void UnlinkHandleChain(HandleChainNode& node)
{
    node.previous->next = node.next;
    node.next->previous = node.previous;
}
