// stream.cpp - the current stream function table, its call-throughs, the
// file and memory StreamOperations, full paths and file patterns.
#include "engine/file/stream.h"

#include <cctype>
#include <cstring>
#include <string>

#include "engine/core/memory.h"
#include "engine/file/archive.h"
#include "engine/platform/system/plain_file.h"

namespace {

// Sends file calls through one table of functions and puts files and memory blocks behind the same
// StreamOperations. The File* calls go through Current, which installs the archive functions on
// first use unless SetStreamFunctionTable came before. FileStream and MemoryStreamData pair a set
// of operations with a data pointer: the handle itself for a file, a MemoryStream record for
// memory. A handle belongs to the table that opened it, so the table must not change while files
// are open. MakeFullPath and LastPathSeparator step over Shift_JIS two-byte characters, whose
// second byte can equal a backslash.
struct StreamState {
    StreamFunctionTable table;
    bool installed = false;
};

StreamState g_stream;

const StreamFunctionTable& Current()
{
    if (!g_stream.installed) {
        g_stream.table = ArchiveFileFunctions();
        g_stream.installed = true;
    }
    return g_stream.table;
}

bool IsShiftJisLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

FileHandle HandleOf(void* data)
{
    // The handle is stored as the pointer's value and is not an address to read from; FileStream
    // does the reverse.
    return static_cast<FileHandle>(reinterpret_cast<uintptr_t>(data));
}

int64_t FileStreamTell(void* data) { return FileTell(HandleOf(data)); }
int32_t FileStreamSeek(void* data, int64_t offset, int origin) { return FileSeek(HandleOf(data), offset, origin); }
size_t FileStreamRead(void* buffer, size_t size, size_t count, void* data) { return FileRead(buffer, size, count, HandleOf(data)); }
int32_t FileStreamEof(void* data) { return FileEof(HandleOf(data)); }
int32_t FileStreamIdle(void* data) { return FileIdleCheck(HandleOf(data)); }
int32_t FileStreamClose(void* data) { return FileClose(HandleOf(data)); }

int64_t MemoryTell(void* data)
{
    return static_cast<MemoryStream*>(data)->position;
}

// Clamps instead of refusing: in a block of 100 bytes, offset 20 from the end gives 100 and offset
// -200 gives 0.
int32_t MemorySeek(void* data, int64_t offset, int origin)
{
    auto* m = static_cast<MemoryStream*>(data);
    int64_t target = offset;
    if (origin == 1) target = m->position + offset;
    if (origin == 2) target = m->size + offset;
    m->position = target < 0 ? 0 : target > m->size ? m->size : target;
    m->eof = 0;
    return 0;
}

// Copies whole elements while at least one fits. With 10 bytes, position 8 and elements of 4, the
// last 2 bytes are copied and 1 is returned, the rest of that element in the buffer staying as it
// was. Eof is set by the read after that, which finds nothing left.
size_t MemoryRead(void* buffer, size_t elementSize, size_t count, void* data)
{
    auto* m = static_cast<MemoryStream*>(data);
    if (m->position >= m->size) {
        m->eof = 1;
        return 0;
    }
    if (count == 0 || elementSize == 0) return 0;
    const uint64_t remaining = static_cast<uint64_t>(m->size - m->position);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, remaining / elementSize));
    if (n > 0) {
        std::memcpy(buffer, m->block + m->position, n * elementSize);
        m->position += static_cast<int64_t>(n * elementSize);
        m->eof = 0;
        return n;
    }
    // Less than one element left: the rest is delivered as one element.
    std::memcpy(buffer, m->block + m->position, static_cast<size_t>(remaining));
    m->position = m->size;
    m->eof = 0;
    return 1;
}

int32_t MemoryEof(void* data)
{
    return static_cast<MemoryStream*>(data)->eof ? -1 : 0;
}

int32_t MemoryIdle(void*)
{
    return 1;
}

int32_t MemoryClose(void* data)
{
    // Frees the record alone; the block stays with whoever opened the stream.
    EngineFree(data);
    return 0;
}

}  // namespace

const StreamOperations kFileStreamOperations = {FileStreamTell, FileStreamSeek, FileStreamRead,
                                                FileStreamEof,  FileStreamIdle, FileStreamClose};
const StreamOperations kMemoryStreamOperations = {MemoryTell, MemorySeek, MemoryRead, MemoryEof, MemoryIdle, MemoryClose};

void SetStreamFunctionTable(const StreamFunctionTable* table)
{
    // The table is copied, so the caller's need not outlive this call; null goes back to the
    // archive functions.
    g_stream.table = table ? *table : ArchiveFileFunctions();
    g_stream.installed = true;
}

FileHandle FileOpen(const GamePath& path, int useCache, int flag, int asynchronous)
{
    return Current().open(path.c_str(), useCache, flag, asynchronous);
}
int32_t FileClose(FileHandle handle) { return Current().close(handle); }
int64_t FileTell(FileHandle handle) { return Current().tell(handle); }
int32_t FileSeek(FileHandle handle, int64_t offset, int origin) { return Current().seek(handle, offset, origin); }
size_t FileRead(void* buffer, size_t elementSize, size_t count, FileHandle handle)
{
    return Current().read(buffer, elementSize, count, handle);
}
int32_t FileEof(FileHandle handle) { return Current().eof(handle); }
int32_t FileIdleCheck(FileHandle handle) { return Current().idleCheck(handle); }
int64_t FileFindFirst(const char* pattern, FileFindResult* result) { return Current().findFirst(pattern, result); }
int32_t FileFindNext(int64_t search, FileFindResult* result) { return Current().findNext(search, result); }
int32_t FileFindClose(int64_t search) { return Current().findClose(search); }

bool FileExists(const GamePath& path)
{
    FileFindResult found{};
    const int64_t search = FileFindFirst(path.c_str(), &found);
    if (search == -1) return false;
    FileFindClose(search);
    return !found.isDirectory;
}

// Keeps the pointer, not a copy: the block must outlive the stream. Zeroed memory starts position
// and eof at 0, and a negative size becomes an empty stream.
MemoryStream* OpenMemoryStream(const void* block, int64_t size)
{
    auto* m = static_cast<MemoryStream*>(EngineAllocZeroed(sizeof(MemoryStream), "memory stream", 0));
    if (!m) return nullptr;
    m->block = static_cast<const uint8_t*>(block);
    m->size = size < 0 ? 0 : size;
    return m;
}

StreamData FileStream(FileHandle handle)
{
    return StreamData{&kFileStreamOperations, reinterpret_cast<void*>(static_cast<uintptr_t>(handle))};
}

StreamData MemoryStreamData(MemoryStream* stream)
{
    return StreamData{&kMemoryStreamOperations, stream};
}

// Builds the path component by component onto the current directory, or onto nothing when
// absolute, without asking whether it exists. From /home/a, ..\b.png first removes /a and then
// adds /b.png, giving /home/b.png. False when the current directory is unknown, a component
// exceeds 255 bytes or the result exceeds 1023; out is then untouched.
bool MakeFullPath(char out[1024], const char* path)
{
    // Where paths have drives, "X:" starts a full path on that drive and a
    // leading separator keeps the current directory's drive; the drive stays
    // in front of the result, out of reach of "..".
    const bool drives = PlatformPathsHaveDrives();
    std::string drive, result;
    bool absolute = path[0] == '/' || path[0] == '\\';
    if (drives && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        drive = {static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))), ':'};
        path += 2;
        absolute = true;
    }
    if (!absolute || (drives && drive.empty())) {
        std::string current;
        if (!PlatformGetCurrentDirectory(current)) return false;
        if (drives && current.size() >= 2 && current[1] == ':') {
            drive = current.substr(0, 2);
            current.erase(0, 2);
        }
        if (!absolute) {
            result = current;
            while (result.size() > 1 && result.back() == '/') result.pop_back();
            // A root of / is emptied because each component brings its own slash; kept, it would
            // give //b.png.
            if (result == "/") result.clear();
        }
    }
    const char* p = path;
    while (*p) {
        while (*p == '/' || *p == '\\') ++p;
        if (!*p) break;
        std::string component;
        while (*p && *p != '/' && *p != '\\') {
            if (IsShiftJisLead(static_cast<unsigned char>(*p)) && p[1]) component.push_back(*p++);
            component.push_back(*p++);
        }
        if (component.size() > 255) return false;
        if (component == ".") continue;
        if (component == "..") {
            const size_t slash = result.find_last_of('/');
            // At the root there is nothing to erase, and the path stays there.
            result.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        result.push_back('/');
        result.append(component);
    }
    if (result.empty()) result.push_back('/');
    result.insert(0, drive);
    if (result.size() > 1023) return false;
    std::memcpy(out, result.c_str(), result.size() + 1);
    return true;
}

// For the bytes 83 5C 5C 61 and a backslash as separator the answer is 2: the 5C at 1 belongs to
// the character begun at 0. Gives npos when there is no separator.
size_t LastPathSeparator(std::string_view path, std::string_view separators)
{
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsShiftJisLead(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            ++i;   // the trail byte is part of the character
        } else if (separators.find(path[i]) != std::string_view::npos) {
            last = i;
        }
    }
    return last;
}

// With a*b and aXbYb the first b matches too early, Y then fails, and the star takes in more bytes
// until the last b fits. Remembering one star is enough, since a later star can absorb whatever an
// earlier one would have.
bool MatchFilePattern(const char* pattern, const char* name)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // Iterative matching with one backtrack point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && lower(*pattern) == lower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// Finds the length by seeking to the end, then reads the file in one go. The caller owns the block
// and releases it with EngineFree. Size is 0 until everything has succeeded, so a failure gives
// null and 0.
void* LoadWholeFile(const GamePath& path, int64_t& size)
{
    size = 0;
    const FileHandle file = FileOpen(path, 0, 1, 0);
    if (!file) return nullptr;
    FileSeek(file, 0, 2);
    const int64_t length = FileTell(file);
    FileSeek(file, 0, 0);
    // Refuses more than 2 GiB (2147483648 bytes); a negative length means FileTell failed.
    if (length < 0 || length > (int64_t{1} << 31)) {
        FileClose(file);
        return nullptr;
    }
    void* block = EngineAlloc(static_cast<size_t>(length), "whole file", 0);
    if (!block) {
        FileClose(file);
        return nullptr;
    }
    const size_t got = FileRead(block, 1, static_cast<size_t>(length), file);
    FileClose(file);
    // A short read counts as failure, so no half-filled block is returned.
    if (static_cast<int64_t>(got) != length) {
        EngineFree(block);
        return nullptr;
    }
    size = length;
    return block;
}
