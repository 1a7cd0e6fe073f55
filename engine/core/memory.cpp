// memory.cpp - tracked allocations.
//
// The list: a static anchor header, then the blocks from oldest to newest,
// linked both ways; tail is the newest (the anchor when the list is empty).
// Each header keeps a copy of its first 32 bytes, refreshed whenever they
// change, so damage from an overrun of the block before shows as a mismatch;
// the link to the newer block is checked against the list, and the last 8
// bytes, right before the block where underruns land, hold a fixed pattern.
// Every header byte a neighbour can touch is checked. One mutex guards the
// list, the totals and the id counter.
#include "engine/core/memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/log.h"

namespace {

constexpr size_t kHeaderSize = sizeof(AllocationHeader);
constexpr int kCheckedBytes = 32;

struct AllocatorState {
    std::mutex guard;
    AllocationHeader anchor{};
    AllocationHeader* tail = nullptr;
    int64_t totalSize = 0;
    int count = 0;
    uint16_t nextId = 0;
};

AllocatorState& Allocator()
{
    static AllocatorState state;
    return state;
}

AllocationHeader* HeaderOf(void* block)
{
    return reinterpret_cast<AllocationHeader*>(static_cast<char*>(block) - kHeaderSize);
}

void RefreshCopy(AllocationHeader* header)
{
    if (header) std::memcpy(header->copy, header, kCheckedBytes);
}

constexpr uint8_t kGuardByte = 0xFD;

bool GuardIntact(const AllocationHeader* header)
{
    return std::all_of(std::begin(header->reserved), std::end(header->reserved), [](uint8_t b) { return b == kGuardByte; });
}

void FillHeader(AllocationHeader* header, size_t size, const char* name, int line, AllocatorState& a)
{
    std::memset(header->reserved, kGuardByte, sizeof header->reserved);
    std::memset(header->sourceName, 0, sizeof header->sourceName);
    if (name) {
        const size_t length = std::strlen(name);
        const char* tail = length > 15 ? name + length - 15 : name;
        std::memcpy(header->sourceName, tail, std::strlen(tail));
    }
    header->id = a.nextId++;
    header->sourceLine = static_cast<int16_t>(line);
    header->size = static_cast<int32_t>(size);
}

// "\tsize:...  data:<...> [.. .. ]\n" for one block.
void WriteRecordLine(const AllocationHeader* header)
{
    const auto* data = reinterpret_cast<const uint8_t*>(header) + kHeaderSize;
    // A damaged header may claim any size: show no more than both the size and
    // its copy allow.
    int32_t copiedSize;
    std::memcpy(&copiedSize, header->copy + offsetof(AllocationHeader, size), sizeof copiedSize);
    const int32_t size = std::min(header->size, copiedSize);
    const int shown = size < 16 ? (size > 0 ? size : 0) : 16;
    char text[17] = {};
    char hex[16 * 3 + 1] = {};
    for (int i = 0; i < shown; ++i) {
        text[i] = (data[i] < 0x20 || data[i] > 0x7F) ? '.' : static_cast<char>(data[i]);
        std::snprintf(hex + i * 3, 4, "%02x ", data[i]);
    }
    WriteLogFormatNoNewline("\tsize:%d(%.3fkb)  file:%s  line:%d  ID:%d  addr:%08lx  data:<%s> [%s]\n", header->size,
                            header->size / 1024.0, header->sourceName, header->sourceLine, header->id,
                            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)), text, hex);
}

void Trace(const char* what, const AllocationHeader* header)
{
    WriteLog(what);
    WriteRecordLine(header);
}

void DumpLocked(AllocatorState& a)
{
    WriteLog("\n");
    WriteLog("Alloc memory dump\n");
    for (AllocationHeader* h = a.tail; h && h != &a.anchor; h = h->older) WriteRecordLine(h);
    WriteLogFormatNoNewline("\tTotal size:%lld(%.3fkb)  Alloc num:%d", static_cast<long long>(a.totalSize),
                            a.totalSize / 1024.0, a.count);
    WriteLog("\n");
}

int CheckLocked(AllocatorState& a)
{
    const AllocationHeader* newer = nullptr;   // the block visited before, newer than h
    for (AllocationHeader* h = a.tail; h && h != &a.anchor; newer = h, h = h->older) {
        if (std::memcmp(h, h->copy, kCheckedBytes) != 0 || h->newer != newer || !GuardIntact(h)) {
            WriteLog("以下のメモリ確保情報が破損しました");
            WriteRecordLine(h);
            return -1;
        }
    }
    return 0;
}

}  // namespace

void* EngineAlloc(size_t size, const char* sourceName, int sourceLine)
{
    AllocatorState& a = Allocator();
    std::lock_guard<std::mutex> lock(a.guard);
    if (size > static_cast<size_t>(INT32_MAX) - kHeaderSize) return nullptr;
    auto* header = static_cast<AllocationHeader*>(std::malloc(size + kHeaderSize));
    if (!header) {
        DumpLocked(a);
        CheckLocked(a);
        return nullptr;
    }
    FillHeader(header, size, sourceName, sourceLine, a);
    AllocationHeader* previous = a.tail ? a.tail : &a.anchor;
    previous->newer = header;
    header->older = previous;
    header->newer = nullptr;
    a.tail = header;
    RefreshCopy(header);
    RefreshCopy(previous);
    a.totalSize += static_cast<int64_t>(size);
    a.count += 1;
    if (size == 0) Trace("mem alloc  ", header);
    return reinterpret_cast<char*>(header) + kHeaderSize;
}

void* EngineAllocZeroed(size_t size, const char* sourceName, int sourceLine)
{
    void* block = EngineAlloc(size, sourceName, sourceLine);
    if (block) std::memset(block, 0, size);
    return block;
}

int EngineFree(void* block)
{
    if (!block) return 0;
    AllocatorState& a = Allocator();
    std::lock_guard<std::mutex> lock(a.guard);
    AllocationHeader* header = HeaderOf(block);
    a.totalSize -= header->size;
    a.count -= 1;
    header->older->newer = header->newer;
    if (header->newer) header->newer->older = header->older;
    if (a.tail == header) a.tail = header->older;
    RefreshCopy(header->older);
    RefreshCopy(header->newer);
    if (header->size == 0) Trace("mem free  ", header);
    std::free(header);
    return 0;
}

void* EngineRealloc(void* block, size_t size, const char* sourceName, int sourceLine)
{
    if (!block) return EngineAlloc(size, sourceName, sourceLine);
    AllocatorState& a = Allocator();
    std::lock_guard<std::mutex> lock(a.guard);
    if (size > static_cast<size_t>(INT32_MAX) - kHeaderSize) return nullptr;
    AllocationHeader* old = HeaderOf(block);
    const int32_t oldSize = old->size;
    auto* header = static_cast<AllocationHeader*>(std::realloc(old, size + kHeaderSize));
    if (!header) {
        DumpLocked(a);
        return nullptr;
    }
    if (size > static_cast<size_t>(oldSize)) {
        std::memset(reinterpret_cast<char*>(header) + kHeaderSize + oldSize, 0, size - oldSize);
    }
    FillHeader(header, size, sourceName, sourceLine, a);
    header->older->newer = header;
    if (header->newer) header->newer->older = header;
    if (a.tail == old) a.tail = header;
    RefreshCopy(header);
    RefreshCopy(header->older);
    RefreshCopy(header->newer);
    a.totalSize += static_cast<int64_t>(size) - oldSize;
    if (size == 0) Trace("mem realloc  ", header);
    return reinterpret_cast<char*>(header) + kHeaderSize;
}

void DumpAllocations()
{
    AllocatorState& a = Allocator();
    std::lock_guard<std::mutex> lock(a.guard);
    DumpLocked(a);
}

int CheckAllocations()
{
    AllocatorState& a = Allocator();
    std::lock_guard<std::mutex> lock(a.guard);
    return CheckLocked(a);
}

int64_t GetAllocatedTotal()
{
    AllocatorState& a = Allocator();
    std::lock_guard<std::mutex> lock(a.guard);
    return a.totalSize;
}

int GetAllocatedCount()
{
    AllocatorState& a = Allocator();
    std::lock_guard<std::mutex> lock(a.guard);
    return a.count;
}
