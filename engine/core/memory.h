// memory.h - the engine's tracked allocator.
//
// Every block the engine allocates carries an AllocationHeader in front of it
// that links it into one list, newest last, so the engine can count what it
// holds, dump the blocks still held at shutdown (a real leak report) and
// detect a damaged header. The allocator may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

// The header in front of every block. The original layout is 64 bytes with
// 32-bit pointers; with 64-bit pointers the links need 8 more bytes each, so
// the copy of the first 32 bytes moves to offset 40. The guard bytes after
// it make the header 80 bytes with either width of pointer (a multiple of
// 16, so blocks keep their alignment): 8 with 64-bit pointers, 16 with
// 32-bit ones (WebAssembly).
struct AllocationHeader {
    char sourceName[16];        // the last 15 characters of the caller's name
    uint16_t id;                // allocation counter, wrapping
    int16_t sourceLine;
    int32_t size;               // bytes requested
    AllocationHeader* older;    // next older block, or the list anchor
    AllocationHeader* newer;    // next newer block, or null for the newest
    uint8_t copy[32];           // bytes 0-31 as last written
    uint8_t reserved[sizeof(void*) == 8 ? 8 : 16];
};
static_assert(sizeof(AllocationHeader) == 80);

void* EngineAlloc(size_t size, const char* sourceName = nullptr, int sourceLine = 0);
void* EngineAllocZeroed(size_t size, const char* sourceName = nullptr, int sourceLine = 0);
void* EngineRealloc(void* block, size_t size, const char* sourceName = nullptr, int sourceLine = 0);
int EngineFree(void* block);                 // 0; null is accepted
void DumpAllocations();                      // every block held, newest first, and the totals
int CheckAllocations();                      // 0, or -1 (and a log line) at the first damaged header
int64_t GetAllocatedTotal();                 // bytes held in tracked blocks
int GetAllocatedCount();                     // tracked blocks held

// A standard allocator over the tracked blocks, so that long-lived engine
// containers appear in the shutdown dump like every other engine block.
template <typename T>
struct TrackedAllocator {
    using value_type = T;
    TrackedAllocator() = default;
    template <typename U>
    TrackedAllocator(const TrackedAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* block = EngineAlloc(n * sizeof(T), "engine container", 0);
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { EngineFree(block); }
    bool operator==(const TrackedAllocator&) const { return true; }
};
template <typename T>
using TrackedVector = std::vector<T, TrackedAllocator<T>>;
