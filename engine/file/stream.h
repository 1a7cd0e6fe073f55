// stream.h - the file access layer: one table of twelve functions through
// which every engine file is read, the StreamData pair through which decoders
// read a file or a memory block alike, and full paths.
//
// Two tables exist: the plain-file functions (the operating system's files,
// directly or through a file-access thread) and the archive-aware functions
// (engine/file/archive.h), which look for the path inside an archive first.
// Start-up installs the archive-aware table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/paths.h"

using FileHandle = uint32_t;   // 0 is the failure of an open

struct FileFindResult {
    char name[260];
    int32_t isDirectory;
    uint32_t sizeLow, sizeHigh;
    int32_t creationTime[6];    // year, month, day, hour, minute, second (local time)
    int32_t lastWriteTime[6];
};

struct StreamFunctionTable {
    FileHandle (*open)(const char* path, int useCache, int flag, int asynchronous);
    int32_t (*close)(FileHandle handle);
    int64_t (*tell)(FileHandle handle);
    int32_t (*seek)(FileHandle handle, int64_t offset, int origin);
    size_t (*read)(void* buffer, size_t elementSize, size_t count, FileHandle handle);
    int32_t (*eof)(FileHandle handle);
    int32_t (*idleCheck)(FileHandle handle);
    int32_t (*setDirectory)(const char* path);
    int32_t (*getDirectory)(char* buffer);   // 260 bytes
    int64_t (*findFirst)(const char* pattern, FileFindResult* result);
    int32_t (*findNext)(int64_t search, FileFindResult* result);
    int32_t (*findClose)(int64_t search);
};

void SetStreamFunctionTable(const StreamFunctionTable* table);   // null: the default (archive-aware)
const StreamFunctionTable& PlainFileFunctions();
// Bytes the last read of a plain file really delivered; for an asynchronous
// read known once FileIdleCheck says 1 (it waits for the data), -1 for a bad handle.
int64_t PlainReadDelivered(FileHandle handle);

// Call-throughs to the current table.
FileHandle FileOpen(const GamePath& path, int useCache, int flag, int asynchronous);
int32_t FileClose(FileHandle handle);
int64_t FileTell(FileHandle handle);
int32_t FileSeek(FileHandle handle, int64_t offset, int origin);
size_t FileRead(void* buffer, size_t elementSize, size_t count, FileHandle handle);
int32_t FileEof(FileHandle handle);
int32_t FileIdleCheck(FileHandle handle);
int64_t FileFindFirst(const char* pattern, FileFindResult* result);
int32_t FileFindNext(int64_t search, FileFindResult* result);
int32_t FileFindClose(int64_t search);
// Whether `path` names a file of the current table (inside an archive or
// not), asked of its folder's listing: nothing is opened or decoded.
bool FileExists(const GamePath& path);

// A reader over a file of the current table or over a memory block.
struct StreamOperations {
    int64_t (*tell)(void* data);
    int32_t (*seek)(void* data, int64_t offset, int origin);
    size_t (*read)(void* buffer, size_t elementSize, size_t count, void* data);
    int32_t (*eof)(void* data);
    int32_t (*idleCheck)(void* data);
    int32_t (*close)(void* data);
};
struct StreamData {
    const StreamOperations* operations;
    void* data;
};
extern const StreamOperations kFileStreamOperations;     // data: a FileHandle (cast)
extern const StreamOperations kMemoryStreamOperations;   // data: a memory-stream record

struct MemoryStream {
    const uint8_t* block;   // not owned
    int64_t size;
    int64_t position;
    int32_t eof;
};
MemoryStream* OpenMemoryStream(const void* block, int64_t size);   // null on allocation failure
StreamData FileStream(FileHandle handle);
StreamData MemoryStreamData(MemoryStream* stream);

// Absolute form of an engine path: "\\" and "/" separate, "." is skipped,
// ".." removes the last component (never the root), relative paths start at
// the current directory; the result uses "/". Components keep their case.
// False when a component is longer than 255 bytes or the result longer than
// 1023 (the path is not usable).
bool MakeFullPath(char out[1024], const char* path);

// The position of the last of `separators` in a Shift_JIS path, stepping over
// two-byte characters (whose trail byte may be '\\'), or npos when none.
size_t LastPathSeparator(std::string_view path, std::string_view separators = "\\/");

// Matches a name against a pattern of "*" and "?" (ASCII case ignored).
bool MatchFilePattern(const char* pattern, const char* name);

// Reads a whole file through the current table into a new tracked block.
// Returns the block (free with EngineFree) and its size, or null.
void* LoadWholeFile(const GamePath& path, int64_t& size);
