// handle.h - resource handles and the per-type handle tables.
//
// A Handle is a signed 32-bit value: bit 31 clear, the type in bits 27-30, an
// 11-bit check count in bits 16-26 and the slot index in bits 0-15; -1 is the
// universal failure. Each resource type owns one HandleTable of record
// pointers. Every record starts with its int32 check count; a handle is valid
// only while its slot holds a record with the same check count, so a handle
// kept after its resource was deleted fails instead of reaching the slot's
// next occupant (until the counter wraps, 2048 allocations later).
#pragma once

#include <cstddef>
#include <cstdint>

using Handle = int32_t;
constexpr Handle kInvalidHandle = -1;

enum HandleType : int {
    kHandleImage = 1,
    kHandleSound = 2,
    kHandleMovie = 3,
    kHandleFont = 4,
    kHandleMask = 8,
    kHandleNetwork = 9,
    kHandleKeyInput = 10,
    kHandleMusic = 11,
    kHandleLight = 12,
    kHandleSoftImage = 14,
};

// What a type's table does when it is full or a record cannot be allocated.
struct HandleTypeRules {
    HandleType type;
    int capacity;
    const char* fullMessage;      // logged (or fatal) when every slot is taken; may be null
    bool fullIsFatal;
    const char* allocMessage;     // logged (or fatal) when the record cannot be allocated
    bool allocIsFatal;
};

struct HandleTable {
    const HandleTypeRules* rules;
    void** slots;                 // capacity entries; null = free
    int32_t liveCount;
    int32_t highWater;            // one past the highest occupied slot
    int32_t nextCheck;            // 0 .. 2047
};

// The table of a type (one static table per type), or null for an unknown type.
HandleTable* GetHandleTable(HandleType type);

Handle MakeHandle(HandleType type, int checkCount, int index);
int HandleTypeOf(Handle handle);
int HandleIndexOf(Handle handle);
int HandleCheckOf(Handle handle);

// Takes a slot and a zero-filled record of recordSize bytes (at least 4: the
// check count comes first). Returns the handle, or -1 after the type's message.
Handle AllocateHandleSlot(HandleTable& table, size_t recordSize, void** record = nullptr);
// The record of a valid handle of this table's type, or null. Logs nothing.
void* ResolveHandle(const HandleTable& table, Handle handle);
// Frees the record and empties the slot; -1 for an invalid handle.
int ReleaseHandleSlot(HandleTable& table, Handle handle);
// Calls deleteOne for every live handle of the table, slot 0 upward.
void DeleteAllHandles(HandleTable& table, int (*deleteOne)(Handle));
// Empties every table and resets the check counters (tests and a fresh start).
void ResetHandleTables();

// An intrusive doubly linked list of handles: nodes live inside the records
// they list, between two sentinels; the newest member is visited first.
struct HandleChainNode {
    Handle handle;
    void* record;
    HandleChainNode* previous;
    HandleChainNode* next;
};
struct HandleChain {
    HandleChainNode head;
    HandleChainNode tail;
};
void InitializeHandleChain(HandleChain& chain);
void InsertHandleChain(HandleChain& chain, HandleChainNode& node, Handle handle, void* record);
void UnlinkHandleChain(HandleChainNode& node);
