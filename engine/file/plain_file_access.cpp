// plain_file_access.cpp - the plain-file functions of the stream table.
//
// Direct mode reads the file on the caller's thread. Threaded mode (asked for
// with the use-cache or asynchronous flag; the archive reader opens its
// archive files so) gives the file a FileAccessThread: the caller posts one
// request at a time (open, close, read, seek, finish) and the two events hand
// it over - the caller waits for "done" before posting and sets "request";
// the thread resets both, works, and sets "done". An asynchronous read
// returns at once; FileIdleCheck tells when its data has arrived. Where the
// platform has no threads (kPlatformHasThreads), every file is in direct
// mode and an asynchronous read has arrived when it returns. The
// read-ahead cache is not built: no path of this program asks for it.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/file/stream.h"
#include "engine/platform/system/plain_file.h"

namespace {

// A manual-reset event.
class Event {
public:
    explicit Event(bool signalled) : signalled_(signalled) {}
    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = true;
        }
        changed_.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = false;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate covers both a spurious wake-up and a Set that came before the Wait. The
        // flag stays set afterwards until someone calls Reset.
        changed_.wait(lock, [&] { return signalled_; });
    }
    bool IsSet()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return signalled_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_;
};

enum Command { kOpen = 0, kCloseFile = 1, kRead = 2, kSeek = 3, kFinish = 4 };

// One open file, made by PlainOpen and deleted by PlainClose. In threaded mode the caller and the
// file's thread share it without a lock of its own: the read fields are written while the thread
// is idle, and the mutexes inside the two events make the writes visible to the other side.
struct PlainFileRecord {
    int file = -1;                 // direct mode
    bool threaded = false;
    bool asynchronous = false;
    bool eof = false;
    int64_t position = 0;
    int64_t size = 0;
    int64_t lastDelivered = 0;     // bytes the last read really delivered
    // Threaded mode.
    std::thread thread;
    int threadFile = -1;
    Event requestEvent{false};
    // Starts set because the first Post waits for it before any request has run; unset, PlainOpen
    // would hang.
    Event doneEvent{true};
    Command command = kOpen;
    bool threadEnded = false;
    bool openFailed = false;
    std::string path;
    void* readTarget = nullptr;
    int64_t readPosition = 0;
    int64_t readLength = 0;
    int64_t seekPosition = 0;
};

struct PlainFileTable {
    std::mutex guard;
    std::vector<PlainFileRecord*> records;   // handle = index + 1
};

PlainFileTable& Table()
{
    static PlainFileTable table;
    return table;
}

// Takes the lowest free slot before growing the table, so numbers of closed files come back into
// use. Handles start at 1, which leaves 0 to PlainOpen for failure.
FileHandle Register(PlainFileRecord* record)
{
    PlainFileTable& t = Table();
    std::lock_guard<std::mutex> lock(t.guard);
    for (size_t i = 0; i < t.records.size(); ++i) {
        if (!t.records[i]) {
            t.records[i] = record;
            return static_cast<FileHandle>(i + 1);
        }
    }
    t.records.push_back(record);
    return static_cast<FileHandle>(t.records.size());
}

// Null for 0, for a number past the table and for a closed file. The lock covers the lookup alone,
// not the use of the record afterwards.
PlainFileRecord* Find(FileHandle handle)
{
    PlainFileTable& t = Table();
    std::lock_guard<std::mutex> lock(t.guard);
    if (handle == 0 || handle > t.records.size()) return nullptr;
    return t.records[handle - 1];
}

void Unregister(FileHandle handle)
{
    PlainFileTable& t = Table();
    std::lock_guard<std::mutex> lock(t.guard);
    if (handle != 0 && handle <= t.records.size()) t.records[handle - 1] = nullptr;
}

void FileAccessThread(PlainFileRecord* r)
{
    for (;;) {
        r->requestEvent.Wait();
        // Both resets come before the work. Clearing the request after done is set could wipe out
        // the next one posted, which would then never run.
        r->requestEvent.Reset();
        r->doneEvent.Reset();
        switch (r->command) {
        case kOpen:
            r->threadFile = PlatformOpenFileForReading(GamePath(r->path));
            if (r->threadFile < 0) {
                r->openFailed = true;
                // Ends without waiting for kFinish, so after a failed open PlainOpen joins the
                // thread and posts nothing more.
                r->threadEnded = true;
                r->doneEvent.Set();
                return;
            }
            break;
        case kCloseFile:
            if (r->threadFile >= 0) PlatformCloseFile(r->threadFile);
            r->threadFile = -1;
            break;
        case kRead: {
            const int64_t got = PlatformReadFileAt(r->threadFile, r->readTarget, r->readLength, r->readPosition);
            // The length asked for is replaced by the length read, 0 on an error; a synchronous
            // PlainRead takes its result from here.
            r->readLength = got < 0 ? 0 : got;
            r->lastDelivered = r->readLength;
            break;
        }
        case kSeek:
            break;   // reads carry their position
        case kFinish:
            if (r->threadFile >= 0) PlatformCloseFile(r->threadFile);
            r->threadFile = -1;
            r->threadEnded = true;
            r->doneEvent.Set();
            return;
        }
        r->doneEvent.Set();
    }
}

// Waits out the request before this one, then hands over the new one. Done is reset here, ahead of
// the request, and not left to the thread: a caller that waits right after Post could otherwise
// still see the old signal and take unfinished work for finished.
void Post(PlainFileRecord* r, Command command)
{
    r->doneEvent.Wait();
    r->command = command;
    r->doneEvent.Reset();
    r->requestEvent.Set();
}

// Opens the file on the caller's thread first, even for threaded mode, so a missing file is
// reported and the size known before a thread is started. The thread then opens the same path
// again for itself. Returns 0 on failure.
FileHandle PlainOpen(const char* path, int useCache, int, int asynchronous)
{
    auto* r = new PlainFileRecord();
    r->threaded = kPlatformHasThreads && (useCache || asynchronous);
    r->asynchronous = asynchronous != 0;
    const int file = PlatformOpenFileForReading(GamePath(path));
    if (file < 0) {
        delete r;
        return 0;
    }
    r->size = PlatformFileSize(file);
    if (!r->threaded) {
        r->file = file;
        return Register(r);
    }
    PlatformCloseFile(file);
    r->path = path;
    try {
        r->thread = std::thread(FileAccessThread, r);
    } catch (...) {
        WriteLog("ファイルアクセス専用スレッドの作成に失敗しました\n");
        delete r;
        return 0;
    }
    Post(r, kOpen);
    r->doneEvent.Wait();
    if (r->openFailed) {
        // Destroying a std::thread that is still joinable ends the program, hence the join before
        // the delete.
        r->thread.join();
        WriteLog("ファイルのオープンに失敗しました\n");
        delete r;
        return 0;
    }
    return Register(r);
}

int32_t PlainClose(FileHandle handle)
{
    PlainFileRecord* r = Find(handle);
    if (!r) return -1;
    Unregister(handle);
    int32_t result = -1;
    if (r->threaded) {
        // The wait inside Post lets an asynchronous read still under way finish first, and the
        // join comes before the delete, so the thread is gone when the record is freed.
        Post(r, kFinish);
        r->doneEvent.Wait();
        r->thread.join();
    } else {
        result = PlatformCloseFile(r->file);
    }
    delete r;
    return result;
}

int64_t PlainTell(FileHandle handle)
{
    PlainFileRecord* r = Find(handle);
    return r ? r->position : -1;
}

// Origin 1 counts from the position, 2 from the end, other values from the start. A target before
// the start is refused and changes nothing; one past the end is accepted, and a read there reports
// the end. In threaded mode the post holds the caller until a running read is done.
int32_t PlainSeek(FileHandle handle, int64_t offset, int origin)
{
    PlainFileRecord* r = Find(handle);
    if (!r) return -1;
    int64_t target = offset;
    if (origin == 1) target = r->position + offset;
    if (origin == 2) target = r->size + offset;
    if (target < 0) return -1;
    if (r->threaded) {
        r->seekPosition = target;
        Post(r, kSeek);
    }
    r->position = target;
    r->eof = false;
    return 0;
}

// Delivers whole elements, cutting the count to what is left. With 10 bytes, position 4 and
// elements of 4, remaining is 6 and one element is read; at position 8 the last 2 bytes hold no
// element, so eof is set and 0 returned. Reaching the end exactly does not set eof; the next read
// does.
size_t PlainRead(void* buffer, size_t elementSize, size_t count, FileHandle handle)
{
    PlainFileRecord* r = Find(handle);
    if (!r || elementSize == 0) return 0;
    if (r->position >= r->size) {
        r->eof = true;
        return 0;
    }
    const uint64_t remaining = static_cast<uint64_t>(r->size - r->position);
    // Compared by division, since count * elementSize could overflow for a large count.
    if (count > remaining / elementSize) count = static_cast<size_t>(remaining / elementSize);
    if (count == 0) {
        r->eof = true;
        return 0;
    }
    const int64_t bytes = static_cast<int64_t>(count * elementSize);
    int64_t got = bytes;
    if (r->threaded) {
        // The thread may still be using these fields for an earlier asynchronous read, so they are
        // not overwritten until it is done.
        r->doneEvent.Wait();
        r->readTarget = buffer;
        r->readPosition = r->position;
        r->readLength = bytes;
        Post(r, kRead);
        if (!r->asynchronous) {
            r->doneEvent.Wait();
            got = r->readLength;
        }
    } else {
        got = PlatformReadFileAt(r->file, buffer, bytes, r->position);
        if (got < 0) got = 0;
        r->lastDelivered = got;
    }
    // Moves by the bytes asked for, as an asynchronous read has no result yet. Its return value is
    // likewise the requested count; PlainReadDelivered gives the true one.
    r->position += bytes;
    return static_cast<size_t>(got) / elementSize;
}

int32_t PlainEof(FileHandle handle)
{
    PlainFileRecord* r = Find(handle);
    return r && r->eof ? -1 : 0;
}

int32_t PlainIdleCheck(FileHandle handle)
{
    PlainFileRecord* r = Find(handle);
    if (!r) return -1;
    return !r->threaded || r->doneEvent.IsSet() ? 1 : 0;
}

int32_t PlainSetDirectory(const char* path)
{
    return PlatformSetCurrentDirectory(GamePath(path)) ? 1 : 0;
}

int32_t PlainGetDirectory(char* buffer)
{
    std::string path;
    // At most 259 bytes plus the terminator are written; a longer path returns 0 and leaves the
    // buffer untouched.
    if (!PlatformGetCurrentDirectory(path) || path.size() >= 260) return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<int32_t>(path.size());
}

// Searches: the matching entries are listed at FindFirst and handed out one
// by one. A search handle is its index in the table of searches.
struct Search {
    std::vector<PlatformDirectoryEntry> entries;
    size_t next = 0;
};

std::vector<Search*>& Searches()
{
    static std::vector<Search*> searches;
    return searches;
}

Search* FindSearch(int64_t handle)
{
    std::vector<Search*>& all = Searches();
    return handle >= 0 && handle < static_cast<int64_t>(all.size()) ? all[static_cast<size_t>(handle)] : nullptr;
}

void FillResult(const PlatformDirectoryEntry& e, FileFindResult* result)
{
    if (!result) return;
    // Clearing first also terminates the name, since strncpy copies one byte less than the field
    // and adds no terminator to a name it cuts.
    std::memset(result, 0, sizeof *result);
    std::strncpy(result->name, e.name.c_str(), sizeof result->name - 1);
    result->isDirectory = e.isDirectory;
    result->sizeLow = static_cast<uint32_t>(e.size);
    result->sizeHigh = static_cast<uint32_t>(e.size >> 32);
    PlatformLocalTime(e.creationTime, result->creationTime);
    PlatformLocalTime(e.lastWriteTime, result->lastWriteTime);
}

int64_t PlainFindFirst(const char* pattern, FileFindResult* result)
{
    std::string folder, name = pattern;
    for (size_t i = 0; pattern[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        // Steps over both bytes of a Shift_JIS two-byte character, whose second byte may be 0x5C,
        // the same as a backslash.
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            if (pattern[i + 1]) ++i;
            continue;
        }
        if (c == '\\' || c == '/') {
            // Overwritten at each separator, so the last one splits: data\img\*.png gives data\img
            // and *.png.
            folder.assign(pattern, i);
            name = pattern + i + 1;
        }
    }
    std::vector<PlatformDirectoryEntry> all;
    if (!PlatformListDirectory(GamePath(folder.empty() ? "." : folder), all)) return -1;
    auto* search = new Search();
    for (const PlatformDirectoryEntry& e : all) {
        if (MatchFilePattern(name.c_str(), e.name.c_str())) search->entries.push_back(e);
    }
    if (search->entries.empty()) {
        delete search;
        return -1;
    }
    FillResult(search->entries[0], result);
    search->next = 1;
    std::vector<Search*>& searches = Searches();
    for (size_t i = 0; i < searches.size(); ++i) {
        if (!searches[i]) {
            searches[i] = search;
            return static_cast<int64_t>(i);
        }
    }
    searches.push_back(search);
    return static_cast<int64_t>(searches.size() - 1);
}

int32_t PlainFindNext(int64_t handle, FileFindResult* result)
{
    Search* search = FindSearch(handle);
    if (!search || search->next >= search->entries.size()) return -1;
    FillResult(search->entries[search->next++], result);
    return 0;
}

int32_t PlainFindClose(int64_t handle)
{
    Search* search = FindSearch(handle);
    if (!search) return -1;
    delete search;
    // The slot is emptied and not erased, as the handles of other searches are indexes into the
    // same vector.
    Searches()[static_cast<size_t>(handle)] = nullptr;
    return 0;
}

}  // namespace

// Blocks until a running read is finished, then gives its byte count; -1 for an unknown handle.
int64_t PlainReadDelivered(FileHandle handle)
{
    PlainFileRecord* r = Find(handle);
    if (!r) return -1;
    if (r->threaded) r->doneEvent.Wait();
    return r->lastDelivered;
}

const StreamFunctionTable& PlainFileFunctions()
{
    static const StreamFunctionTable table = {PlainOpen,      PlainClose,        PlainTell,         PlainSeek,
                                              PlainRead,      PlainEof,          PlainIdleCheck,    PlainSetDirectory,
                                              PlainGetDirectory, PlainFindFirst, PlainFindNext,     PlainFindClose};
    return table;
}
