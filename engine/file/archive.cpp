// archive.cpp - the archive reader and the archive-aware stream functions.
//
// Everything read from an archive is outside input: every offset, size and
// count is checked against the block it points into before it is used, the
// directory walk is bounded by the path's components, and the decoder stops
// at its bounds. A damaged archive fails to open (or its member fails), never
// reads outside a buffer.
#include "engine/file/archive.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/file/stream.h"
#include "engine/platform/system/plain_file.h"

namespace {

// Serves files out of scrambled archives through the same function table as plain files. Opening a
// path tries its folders, outermost first, as archive files; the archive found has its tables
// loaded into a TableView, which looks the member up. One shared ArchiveReader holds the open
// archives, the member slots, the key string, the extension and the archive found last. Archives
// are counted by reference and stay open at zero until CloseUnusedArchives, so the key string and
// extension must be set before the first open that needs them. The image functions at the end use
// the same TableView on a copy in memory, without the shared reader.
constexpr FileHandle kArchiveHandleBase = 0xF0000000u;
constexpr const char* kDefaultExtension = "DXA";

// A view of an archive's tables block with checked access.
struct TableView {
    ArchiveHeader header;
    // Not owned: it points into OpenArchiveState::tables or into the caller's unscrambled copy,
    // which must stay alive and unresized as long as the view is used.
    const uint8_t* tables = nullptr;
    size_t tablesSize = 0;

    // Compares by subtraction, because offset + length could wrap. With 100 bytes of tables,
    // offset 90 and length 20 fail, since 20 > 100 - 90.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= tablesSize && length <= tablesSize - offset; }

    bool Directory(uint32_t offset, ArchiveDirectoryRecord& record) const
    {
        // Widened to 64 bits before the addition, so that two large 32-bit offsets cannot wrap
        // round to a small one that passes Has.
        const uint64_t at = static_cast<uint64_t>(header.directoryTableOffset) + offset;
        if (!Has(at, kArchiveDirectorySize)) return false;
        const uint8_t* p = tables + at;
        record = {ReadU32(p), ReadU32(p + 4), ReadU32(p + 8), ReadU32(p + 12)};
        return true;
    }

    bool Entry(uint64_t offset, ArchiveFileEntry& entry) const
    {
        const uint64_t at = static_cast<uint64_t>(header.fileTableOffset) + offset;
        // The entry's size depends on the archive version, so steps from entry to entry must use
        // ArchiveFileEntrySize and not a fixed size.
        const size_t size = ArchiveFileEntrySize(header.version);
        if (!Has(at, size)) return false;
        const uint8_t* p = tables + at;
        auto u64 = [](const uint8_t* q) { return static_cast<uint64_t>(ReadU32(q)) | (static_cast<uint64_t>(ReadU32(q + 4)) << 32); };
        entry.nameOffset = ReadU32(p);
        entry.attributes = ReadU32(p + 4);
        entry.creationTime = u64(p + 8);
        entry.lastAccessTime = u64(p + 16);
        entry.lastWriteTime = u64(p + 24);
        entry.dataOffset = ReadU32(p + 32);
        entry.dataSize = ReadU32(p + 36);
        // Entries before version 2 have no compressed size field; they are marked as stored, so
        // later code needs no version check of its own.
        entry.compressedSize = header.version >= 2 ? ReadU32(p + 40) : kArchiveStored;
        return true;
    }

    // The name entry at an offset of the name table: word count, parity, upper and as-written forms.
    bool Name(uint32_t offset, uint16_t& words, uint16_t& parity, const uint8_t*& upper, const uint8_t*& written) const
    {
        if (!Has(offset, 4)) return false;
        words = ReadU16(tables + offset);
        parity = ReadU16(tables + offset + 2);
        // Each word stands for 4 bytes in both forms of the name, hence 8. A name of 3 words takes
        // 4 bytes of counts, 12 of upper form and 12 of written form, 28 in all.
        if (!Has(static_cast<uint64_t>(offset) + 4, static_cast<uint64_t>(words) * 8)) return false;
        upper = tables + offset + 4;
        written = upper + static_cast<size_t>(words) * 4;
        return true;
    }

    // The length is capped at words * 4, because a name that fills its space may have no closing
    // zero. A name outside the tables gives "".
    std::string WrittenName(const ArchiveFileEntry& entry) const
    {
        uint16_t words, parity;
        const uint8_t *upper, *written;
        if (!Name(entry.nameOffset, words, parity, upper, written)) return "";
        return std::string(reinterpret_cast<const char*>(written), strnlen(reinterpret_cast<const char*>(written), words * 4u));
    }

    // The entry of a name in a directory (a directory or a file, as asked).
    bool FindInDirectory(const ArchiveDirectoryRecord& dir, const SearchName& name, bool wantDirectory,
                         ArchiveFileEntry& found) const
    {
        const size_t entrySize = ArchiveFileEntrySize(header.version);
        // Bounds the loop: a directory cannot have more entries than the tables have room for,
        // whatever its count says.
        if (dir.entryCount > tablesSize / entrySize) return false;
        for (uint32_t i = 0; i < dir.entryCount; ++i) {
            ArchiveFileEntry entry{};
            // An entry outside the tables ends the search as failed, while an entry with an
            // unreadable name is merely passed over below.
            if (!Entry(static_cast<uint64_t>(dir.firstEntryOffset) + static_cast<uint64_t>(i) * entrySize, entry)) return false;
            const bool isDirectory = (entry.attributes & kArchiveDirectoryAttribute) != 0;
            if (isDirectory != wantDirectory) continue;
            uint16_t words, parity;
            const uint8_t *upper, *written;
            if (!Name(entry.nameOffset, words, parity, upper, written)) continue;
            // The count and parity are compared first, so the bytes are looked at only when both
            // agree.
            if (words == name.wordCount && parity == name.parity && std::memcmp(upper, name.upper.data(), name.upper.size()) == 0) {
                found = entry;
                return true;
            }
        }
        return false;
    }

    // Walks the directories of the inner path from the root and finds the file.
    bool FindMember(const char* path, ArchiveFileEntry& found) const
    {
        ArchiveDirectoryRecord dir{};
        // The record at offset 0 of the directory table is the root.
        if (!Directory(0, dir)) return false;
        const char* p = path;
        while (*p == '\\' || *p == '/') ++p;
        for (;;) {
            SearchName name;
            // For "bgm/a.ogg" the first pass uses 3 characters and p[3] is '/', so "bgm" is looked
            // up as a directory. The second pass uses up "a.ogg", meets the end of the string and
            // looks for a file.
            const size_t used = MakeSearchName(p, name);
            const bool last = p[used] == '\0';
            // An empty component cannot be a name, and going on with it would not move p forward.
            if (used == 0) return false;
            if (!last) {
                ArchiveFileEntry sub{};
                if (FindInDirectory(dir, name, true, sub)) {
                    // In a directory's entry dataOffset is no place in the data block but the
                    // offset of its record in the directory table.
                    if (!Directory(sub.dataOffset, dir)) return false;
                    p += used;
                    while (*p == '\\' || *p == '/') ++p;
                    if (*p == '\0') return false;   // directories only
                    continue;
                }
            }
            // The first component that is no directory is the name to find.
            return FindInDirectory(dir, name, false, found);
        }
    }
};

struct OpenArchiveState {
    bool used = false;
    // Counts the holders, chiefly open members. At zero the slot stays used and its file open
    // until CloseUnusedArchives runs.
    int refCount = 0;
    std::string path;
    FileHandle file = 0;           // plain, threaded, asynchronous
    int64_t fileSize = 0;
    // Kept for the archive's whole life, because stored members are unscrambled as they are read
    // and not at open.
    uint8_t key[kArchiveKeySize] = {};
    // Owns the bytes that view points into; resizing it after the view is set would leave the view
    // dangling.
    std::vector<uint8_t> tables;
    TableView view;
};

// A slot is in one of three states: a plain file (plain holds its handle), a stored member (read
// from the archive on demand) or a compressed member (served from decoded).
struct MemberState {
    bool used = false;
    bool inArchive = false;
    FileHandle plain = 0;
    int archive = -1;
    ArchiveFileEntry entry{};
    std::vector<uint8_t> decoded;   // compressed members, decoded whole at open
    // Raised by a read that starts at the end, not by the read that reaches it; a seek clears it.
    bool eof = false;
    int64_t position = 0;
};

struct ArchiveReader {
    // Both arrays are allocated once and never grow, so references to a slot stay valid while
    // other slots are opened and closed.
    std::unique_ptr<OpenArchiveState[]> archives{new OpenArchiveState[kMaxOpenArchives]};
    std::unique_ptr<MemberState[]> files{new MemberState[kMaxOpenArchiveFiles]};
    // Must equal the number of used slots in files: ArchiveOpen relies on it to know that a free
    // slot exists.
    int openFiles = 0;
    char extension[64] = "DXA";
    std::string keyString;
    bool hasKeyString = false;
    // Without the extension: "/game/data" when the archive is "/game/data.DXA".
    std::string cachePrefix;       // the folder of the archive found last
    int cacheIndex = -1;
};

ArchiveReader& Reader()
{
    static ArchiveReader reader;
    return reader;
}

// Reads archive bytes at a file offset, waiting for the thread, and unscrambles them.
bool ReadArchiveBytes(OpenArchiveState& a, uint64_t offset, void* buffer, size_t length)
{
    // The range is checked against the file size first, again by subtraction so that the sum
    // cannot wrap.
    if (offset > static_cast<uint64_t>(a.fileSize) || length > static_cast<uint64_t>(a.fileSize) - offset) return false;
    const StreamFunctionTable& plain = PlainFileFunctions();
    if (plain.seek(a.file, static_cast<int64_t>(offset), 0) != 0) return false;
    // The archive file is read asynchronously: the count read returns is the
    // count asked for, what arrived is known once the read is done.
    const size_t asked = plain.read(buffer, 1, length, a.file);
    while (plain.idleCheck(a.file) == 0) std::this_thread::yield();
    // Both counts are needed: the first shows that the request was accepted, the second that the
    // bytes really arrived.
    if (asked != length || PlainReadDelivered(a.file) != static_cast<int64_t>(length)) return false;
    // The file offset goes in with the key, so that a read may begin anywhere in the archive and
    // still unscramble rightly.
    ScrambleArchiveBytes(buffer, length, offset, a.key);
    return true;
}

// Also used on an archive that is only half open, so the file is closed only if there is one.
// Assigning a fresh state frees the tables and the slot.
void CloseArchiveState(OpenArchiveState& a)
{
    if (a.file) PlainFileFunctions().close(a.file);
    a = OpenArchiveState{};
}

// Opens (or finds open) the archive file; its index or -1.
int OpenArchive(int index, const std::string& archivePath)
{
    ArchiveReader& r = Reader();
    // The index is just a hint from the cache. The path is compared as well, because the slot may
    // have been given to another archive since.
    if (index >= 0 && index < kMaxOpenArchives && r.archives[index].used && r.archives[index].path == archivePath) {
        r.archives[index].refCount += 1;
        return index;
    }
    // An archive already open is shared, so its tables are loaded once however many members are
    // open.
    for (int i = 0; i < kMaxOpenArchives; ++i) {
        if (r.archives[i].used && r.archives[i].path == archivePath) {
            r.archives[i].refCount += 1;
            return i;
        }
    }
    int free = -1;
    for (int i = 0; i < kMaxOpenArchives && free < 0; ++i) {
        if (!r.archives[i].used) free = i;
    }
    if (free < 0) {
        // Unreferenced archives are closed only when the slots run out; until then they are kept
        // for the next open.
        CloseUnusedArchives();
        for (int i = 0; i < kMaxOpenArchives && free < 0; ++i) {
            if (!r.archives[i].used) free = i;
        }
        if (free < 0) return -1;
    }
    OpenArchiveState& a = r.archives[free];
    const StreamFunctionTable& plain = PlainFileFunctions();
    a.file = plain.open(archivePath.c_str(), 0, 1, 1);
    if (!a.file) return -1;
    plain.seek(a.file, 0, 2);
    a.fileSize = plain.tell(a.file);
    plain.seek(a.file, 0, 0);

    uint8_t header[kArchiveHeaderSize];
    bool ok = false;
    // The key from the key string is tried first, then the second key. The one that makes the
    // header begin with "DX" stays in a.key for later reads.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        if (attempt == 0) MakeArchiveKey(r.hasKeyString ? r.keyString.c_str() : nullptr, a.key);
        else MakeSecondArchiveKey(a.key);
        ok = ReadArchiveBytes(a, 0, header, sizeof header) && header[0] == 'D' && header[1] == 'X';
    }
    if (!ok || !ParseArchiveHeader(header, a.view.header)) {
        CloseArchiveState(a);
        return -1;
    }
    const ArchiveHeader& h = a.view.header;
    // The tables must hold at least one directory record, the root, and cannot be larger than the
    // file. The second limit also keeps a damaged size from asking for a huge block.
    if (h.tablesSize > static_cast<uint64_t>(a.fileSize) || h.tablesSize < kArchiveDirectorySize) {
        CloseArchiveState(a);
        return -1;
    }
    try {
        a.tables.resize(h.tablesSize);
    } catch (const std::bad_alloc&) {
        CloseArchiveState(a);
        return -1;
    }
    if (!ReadArchiveBytes(a, h.tablesAddress, a.tables.data(), a.tables.size())) {
        CloseArchiveState(a);
        return -1;
    }
    a.view.tables = a.tables.data();
    a.view.tablesSize = a.tables.size();
    // Set last, so that a failure above leaves the slot free. The one reference belongs to the
    // caller, who gives it back with ReleaseArchive.
    a.used = true;
    a.refCount = 1;
    a.path = archivePath;
    return free;
}

// Gives back a reference without closing the file, so that opening another member soon after needs
// no new read of the tables.
void ReleaseArchive(int index)
{
    ArchiveReader& r = Reader();
    if (index < 0 || index >= kMaxOpenArchives || !r.archives[index].used) return;
    if (r.archives[index].refCount > 0) r.archives[index].refCount -= 1;
}

// The archive covering a path and the path inside it; -1 when none does.
int FindArchiveForPath(const char* path, std::string& inner)
{
    ArchiveReader& r = Reader();
    char full[1024];
    if (!MakeFullPath(full, path)) return -1;
    const std::string fullPath = full;
    const std::string suffix = std::string(".") + r.extension;
    // The character after the prefix must be '/', or "/game/data2/a.png" would match the prefix
    // "/game/data". On a match the rest after the slash is the inner path.
    if (r.cacheIndex >= 0 && fullPath.size() > r.cachePrefix.size() &&
        fullPath.compare(0, r.cachePrefix.size(), r.cachePrefix) == 0 && fullPath[r.cachePrefix.size()] == '/') {
        const int index = OpenArchive(r.cacheIndex, r.cachePrefix + suffix);
        if (index < 0) return -1;
        inner = fullPath.substr(r.cachePrefix.size() + 1);
        return index;
    }
    // "/game/data/a.png" tries "/game.DXA" and then "/game/data.DXA", the latter giving the inner
    // path "a.png". The outermost archive that opens wins. The search starts at 1 to skip the
    // leading slash.
    for (size_t slash = fullPath.find('/', 1); slash != std::string::npos; slash = fullPath.find('/', slash + 1)) {
        const std::string prefix = fullPath.substr(0, slash);
        const int index = OpenArchive(-1, prefix + suffix);
        if (index < 0) continue;
        r.cachePrefix = prefix;
        r.cacheIndex = index;
        inner = fullPath.substr(slash + 1);
        return index;
    }
    return -1;
}

// The decoder cannot produce more than about 2050 bytes per code byte (8195
// bytes from a four-byte match), so a size beyond that is a lie.
bool PlausibleCompressedMember(const ArchiveFileEntry& entry)
{
    // Checked before memory is taken for the output: 10 code bytes may claim at most 21000 bytes,
    // and fewer than 9 are refused outright.
    return entry.compressedSize >= 9 && static_cast<uint64_t>(entry.dataSize) <= static_cast<uint64_t>(entry.compressedSize) * 2100;
}

// On failure m may be partly filled and the archive's reference is still held; ArchiveOpen clears
// the one and releases the other.
bool OpenArchiveMember(MemberState& m, int archive, const std::string& inner)
{
    OpenArchiveState& a = Reader().archives[archive];
    if (!a.view.FindMember(inner.c_str(), m.entry)) return false;
    const ArchiveHeader& h = a.view.header;
    const uint64_t start = static_cast<uint64_t>(h.dataAddress) + m.entry.dataOffset;
    m.archive = archive;
    m.position = 0;
    m.eof = false;
    // A stored member has just its range checked here; its bytes are read from the archive by
    // ArchiveRead.
    if (m.entry.compressedSize == kArchiveStored) {
        return start <= static_cast<uint64_t>(a.fileSize) && m.entry.dataSize <= static_cast<uint64_t>(a.fileSize) - start;
    }
    if (!PlausibleCompressedMember(m.entry) || start > static_cast<uint64_t>(a.fileSize) ||
        m.entry.compressedSize > static_cast<uint64_t>(a.fileSize) - start) {
        return false;
    }
    std::vector<uint8_t> compressed;
    try {
        compressed.resize(m.entry.compressedSize);
        m.decoded.resize(m.entry.dataSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ReadArchiveBytes(a, start, compressed.data(), compressed.size())) return false;
    // Called without an output buffer, the decoder gives the size it would produce. It must agree
    // with the entry, whose size the buffer was made for, before the real decoding starts.
    const int64_t size = DecodeArchiveData(compressed.data(), compressed.size(), nullptr, 0);
    if (size != m.entry.dataSize) return false;
    return DecodeArchiveData(compressed.data(), compressed.size(), m.decoded.data(), m.decoded.size()) == size;
}

// The top four bits mark a handle of this table and the low 28 are the slot, so 0xF0000005 is slot
// 5. A handle of another kind, out of range or already closed gives null, which the callers turn
// into their failure value.
MemberState* Slot(FileHandle handle)
{
    if ((handle & 0xF0000000u) != kArchiveHandleBase) return nullptr;
    const uint32_t index = handle & 0x0FFFFFFFu;
    if (index >= static_cast<uint32_t>(kMaxOpenArchiveFiles)) return nullptr;
    MemberState& m = Reader().files[index];
    return m.used ? &m : nullptr;
}

// ---- The archive-aware stream functions ----------------------------------------------

FileHandle ArchiveOpen(const char* path, int useCache, int flag, int asynchronous)
{
    ArchiveReader& r = Reader();
    if (r.openFiles >= kMaxOpenArchiveFiles) {
        WriteLog("同時に開けるファイルの数が限界を超えました\n");
        return 0;
    }
    // The search needs no end check, because openFiles below the limit means that some slot is
    // free.
    int slot = 0;
    while (r.files[slot].used) ++slot;
    MemberState& m = r.files[slot];
    m = MemberState{};
    std::string inner;
    const int archive = FindArchiveForPath(path, inner);
    // A plain file is tried only when no archive covers the path. Once one does, a member missing
    // from it fails the open, even if a plain file of that name exists.
    if (archive < 0) {
        m.plain = PlainFileFunctions().open(path, useCache, flag, asynchronous);
        if (!m.plain) return 0;
    } else if (!OpenArchiveMember(m, archive, inner)) {
        // FindArchiveForPath took a reference for this open; without giving it back the archive
        // could never be closed.
        ReleaseArchive(archive);
        m = MemberState{};
        return 0;
    } else {
        m.inArchive = true;
    }
    // Marked used only after success, together with the count, so a failed open leaves both as
    // they were.
    m.used = true;
    r.openFiles += 1;
    return kArchiveHandleBase | static_cast<uint32_t>(slot);
}

int32_t ArchiveClose(FileHandle handle)
{
    MemberState* m = Slot(handle);
    if (!m) return -1;
    int32_t result = 0;
    // The archive's own file stays open; only this member's reference goes.
    if (m->inArchive) ReleaseArchive(m->archive);
    else result = PlainFileFunctions().close(m->plain);
    *m = MemberState{};
    Reader().openFiles -= 1;
    return result;
}

int64_t ArchiveTell(FileHandle handle)
{
    MemberState* m = Slot(handle);
    if (!m) return -1;
    return m->inArchive ? m->position : PlainFileFunctions().tell(m->plain);
}

int32_t ArchiveSeek(FileHandle handle, int64_t offset, int origin)
{
    MemberState* m = Slot(handle);
    if (!m) return -1;
    if (!m->inArchive) return PlainFileFunctions().seek(m->plain, offset, origin);
    int64_t target = offset;
    if (origin == 1) target += m->position;
    if (origin == 2) target += m->entry.dataSize;
    // The target is held within 0 and the member's size, and the call still reports success. In a
    // member of 100 bytes, -300 from the end goes to 0.
    m->position = target < 0 ? 0 : target > m->entry.dataSize ? m->entry.dataSize : target;
    m->eof = false;
    return 0;
}

size_t ArchiveRead(void* buffer, size_t elementSize, size_t count, FileHandle handle)
{
    MemberState* m = Slot(handle);
    if (!m) return 0;
    if (!m->inArchive) return PlainFileFunctions().read(buffer, elementSize, count, m->plain);
    // Once raised, the flag makes reads return 0 until a seek clears it.
    if (m->eof) return 0;
    // Reading all 100 bytes of a 100-byte member leaves the flag down; the next read finds
    // nothing, raises it and returns 0.
    if (m->position >= m->entry.dataSize) {
        m->eof = true;
        return 0;
    }
    uint64_t n = static_cast<uint64_t>(elementSize) * count;
    const uint64_t rest = static_cast<uint64_t>(m->entry.dataSize - m->position);
    // For a member the result is in bytes, not elements: 10 elements of 4 bytes with 25 bytes left
    // give 25.
    if (n > rest) n = rest;
    if (!m->decoded.empty() || m->entry.compressedSize != kArchiveStored) {
        std::memcpy(buffer, m->decoded.data() + m->position, static_cast<size_t>(n));
    } else {
        OpenArchiveState& a = Reader().archives[m->archive];
        const uint64_t at = static_cast<uint64_t>(a.view.header.dataAddress) + m->entry.dataOffset + static_cast<uint64_t>(m->position);
        // A failed read leaves the position where it was.
        if (!ReadArchiveBytes(a, at, buffer, static_cast<size_t>(n))) return 0;
    }
    m->position += static_cast<int64_t>(n);
    m->eof = false;
    return static_cast<size_t>(n);
}

int32_t ArchiveEof(FileHandle handle)
{
    MemberState* m = Slot(handle);
    if (!m) return -1;
    if (!m->inArchive) return PlainFileFunctions().eof(m->plain);
    // -1 means the end, and a bad handle gives the same value.
    return m->eof ? -1 : 0;
}

int32_t ArchiveIdleCheck(FileHandle handle)
{
    MemberState* m = Slot(handle);
    if (!m) return -1;
    // A member is idle at once, because ReadArchiveBytes waits for its data before it returns.
    return m->inArchive ? 1 : PlainFileFunctions().idleCheck(m->plain);
}

int32_t ArchiveSetDirectory(const char* path)
{
    PlatformSetCurrentDirectory(GamePath(path));
    return 0;
}

int32_t ArchiveGetDirectory(char* buffer)
{
    std::string path;
    if (!PlatformGetCurrentDirectory(path)) return 0;
    // At most 255 bytes and the closing zero are written, so the caller's buffer needs 256.
    const size_t n = std::min<size_t>(path.size(), 255);
    std::memcpy(buffer, path.c_str(), n);
    buffer[n] = '\0';
    return 0;
}

// Searches inside archives are listed whole at FindFirst, like plain ones.
struct ArchiveSearch {
    std::vector<FileFindResult> results;
    size_t next = 0;
};
// A search handle holds an index into this list, so closed searches leave an empty place instead
// of being erased; otherwise later handles would shift.
std::vector<std::unique_ptr<ArchiveSearch>>& ArchiveSearches()
{
    static std::vector<std::unique_ptr<ArchiveSearch>> searches;
    return searches;
}
// Sets archive searches apart from plain ones: a handle below 2^40 is passed to the plain
// functions, and 2^40 + 2 is the third archive search.
constexpr int64_t kArchiveSearchBase = int64_t{1} << 40;

void FileTimeToLocal(uint64_t fileTime, int32_t out[6])
{
    // File times count 100-nanosecond steps from 1601; 11644473600 is the number of seconds from
    // there to 1970, where the system's clock time starts.
    const int64_t seconds = static_cast<int64_t>(fileTime / 10000000ull) - 11644473600ll;
    PlatformLocalTime(seconds, out);
}

int64_t ArchiveFindFirst(const char* pattern, FileFindResult* result)
{
    // The folder part of the pattern may be an archive.
    std::string patternText = pattern;
    const size_t slash = LastPathSeparator(patternText);
    const std::string folder = slash == std::string::npos ? "" : patternText.substr(0, slash);
    const std::string name = slash == std::string::npos ? patternText : patternText.substr(slash + 1);
    std::string inner;
    const int archive = folder.empty() ? -1 : FindArchiveForPath((folder + "/x").c_str(), inner);
    if (archive < 0) return PlainFileFunctions().findFirst(pattern, result);

    OpenArchiveState& a = Reader().archives[archive];
    auto search = std::make_unique<ArchiveSearch>();
    ArchiveDirectoryRecord dir{};
    bool ok = a.view.Directory(0, dir);
    std::string within = inner.substr(0, inner.size() - 1);   // drop the "x"
    const char* p = within.c_str();
    while (ok && *p) {
        while (*p == '/' || *p == '\\') ++p;
        if (!*p) break;
        SearchName component;
        p += MakeSearchName(p, component);
        ArchiveFileEntry sub{};
        // A missing component or a bad record ends the walk with ok false, and the search then has
        // no results.
        ok = a.view.FindInDirectory(dir, component, true, sub) && a.view.Directory(sub.dataOffset, dir);
    }
    if (ok) {
        auto add = [&](const char* entryName, bool isDirectory, const ArchiveFileEntry* entry) {
            if (!MatchFilePattern(name.c_str(), entryName)) return;
            FileFindResult r{};
            std::strncpy(r.name, entryName, sizeof r.name - 1);
            r.isDirectory = isDirectory;
            if (entry) {
                r.sizeLow = entry->dataSize;
                FileTimeToLocal(entry->creationTime, r.creationTime);
                FileTimeToLocal(entry->lastWriteTime, r.lastWriteTime);
            }
            search->results.push_back(r);
        };
        add(".", true, nullptr);
        // The root has no parent, so ".." is listed only in the folders below it.
        if (dir.parentOffset != kArchiveNoParent) add("..", true, nullptr);
        const size_t entrySize = ArchiveFileEntrySize(a.view.header.version);
        // The second test bounds the loop when the directory's count is damaged.
        for (uint32_t i = 0; i < dir.entryCount && i < a.view.tablesSize / entrySize; ++i) {
            ArchiveFileEntry entry{};
            if (!a.view.Entry(static_cast<uint64_t>(dir.firstEntryOffset) + static_cast<uint64_t>(i) * entrySize, entry)) break;
            add(a.view.WrittenName(entry).c_str(), (entry.attributes & kArchiveDirectoryAttribute) != 0, &entry);
        }
    }
    // The results are copies, so the archive may be released, and even closed, while the search
    // goes on.
    ReleaseArchive(archive);
    if (search->results.empty()) return -1;
    if (result) *result = search->results[0];
    // The first result has been handed out already, so FindNext starts at the second.
    search->next = 1;
    auto& searches = ArchiveSearches();
    searches.push_back(std::move(search));
    return kArchiveSearchBase + static_cast<int64_t>(searches.size() - 1);
}

int32_t ArchiveFindNext(int64_t handle, FileFindResult* result)
{
    if (handle < kArchiveSearchBase) return PlainFileFunctions().findNext(handle, result);
    auto& searches = ArchiveSearches();
    const int64_t index = handle - kArchiveSearchBase;
    if (index >= static_cast<int64_t>(searches.size()) || !searches[static_cast<size_t>(index)]) return -1;
    ArchiveSearch& s = *searches[static_cast<size_t>(index)];
    if (s.next >= s.results.size()) return -1;
    // The caller may pass null to skip a result; the search moves on all the same.
    if (result) *result = s.results[s.next];
    s.next += 1;
    return 0;
}

int32_t ArchiveFindClose(int64_t handle)
{
    if (handle < kArchiveSearchBase) return PlainFileFunctions().findClose(handle);
    auto& searches = ArchiveSearches();
    const int64_t index = handle - kArchiveSearchBase;
    if (index >= static_cast<int64_t>(searches.size()) || !searches[static_cast<size_t>(index)]) return -1;
    // Frees the results but keeps the place in the list. A later call with this handle finds it
    // empty and returns -1.
    searches[static_cast<size_t>(index)].reset();
    return 0;
}

// A whole archive image in memory: key found, unscrambled copy.
bool UnscrambledImage(const uint8_t* image, size_t size, const char* keyString, std::vector<uint8_t>& copy, TableView& view)
{
    if (size < kArchiveHeaderSize) return false;
    uint8_t key[kArchiveKeySize];
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 0) MakeArchiveKey(keyString, key);
        else MakeSecondArchiveKey(key);
        uint8_t header[kArchiveHeaderSize];
        // The key is tried on a copy of the header alone, so a wrong key costs little and the
        // caller's image is never changed.
        std::memcpy(header, image, sizeof header);
        ScrambleArchiveBytes(header, sizeof header, 0, key);
        if (header[0] == 'D' && header[1] == 'X') {
            copy.assign(image, image + size);
            ScrambleArchiveBytes(copy.data(), copy.size(), 0, key);
            if (!ParseArchiveHeader(copy.data(), view.header)) return false;
            const ArchiveHeader& h = view.header;
            if (h.tablesAddress > size || h.tablesSize > size - h.tablesAddress) return false;
            // The view points into copy, so the caller has to keep both together.
            view.tables = copy.data() + h.tablesAddress;
            view.tablesSize = h.tablesSize;
            return true;
        }
    }
    return false;
}

// Lists depth first, a folder before its contents. ok is shared by all levels, so damage found
// deep down stops the whole listing.
void ListDirectory(const TableView& view, const std::vector<uint8_t>& image, uint32_t dirOffset, const std::string& prefix,
                   int depth, std::vector<ArchiveListing>& out, bool& ok)
{
    ArchiveDirectoryRecord dir{};
    // The depth limit ends the recursion when a damaged directory leads back to itself or to one
    // above it.
    if (depth > 64 || !view.Directory(dirOffset, dir)) {
        ok = false;
        return;
    }
    const size_t entrySize = ArchiveFileEntrySize(view.header.version);
    if (dir.entryCount > view.tablesSize / entrySize) {
        ok = false;
        return;
    }
    for (uint32_t i = 0; i < dir.entryCount && ok; ++i) {
        ArchiveFileEntry entry{};
        if (!view.Entry(static_cast<uint64_t>(dir.firstEntryOffset) + static_cast<uint64_t>(i) * entrySize, entry)) {
            ok = false;
            return;
        }
        const std::string path = prefix + view.WrittenName(entry);
        const bool isDirectory = (entry.attributes & kArchiveDirectoryAttribute) != 0;
        out.push_back(ArchiveListing{path, isDirectory, entry.dataSize, entry.compressedSize, entry.lastWriteTime, entry.attributes});
        if (isDirectory) ListDirectory(view, image, entry.dataOffset, path + "/", depth + 1, out, ok);
    }
}

}  // namespace

const StreamFunctionTable& ArchiveFileFunctions()
{
    // Filled by position, so the order here must follow the fields of StreamFunctionTable.
    static const StreamFunctionTable table = {ArchiveOpen,      ArchiveClose,       ArchiveTell,     ArchiveSeek,
                                              ArchiveRead,      ArchiveEof,         ArchiveIdleCheck, ArchiveSetDirectory,
                                              ArchiveGetDirectory, ArchiveFindFirst, ArchiveFindNext, ArchiveFindClose};
    return table;
}

int SetArchiveExtension(const char* extension)
{
    ArchiveReader& r = Reader();
    const size_t length = extension ? strnlen(extension, 64) : 0;
    // A null, empty or overlong extension (64 characters or more) falls back to the default; 63
    // characters still fit with the closing zero.
    const char* chosen = length == 0 || length >= 64 ? kDefaultExtension : extension;
    std::strncpy(r.extension, chosen, sizeof r.extension - 1);
    r.extension[sizeof r.extension - 1] = '\0';
    // The cached archive was found under the old extension, so the next lookup must search afresh.
    r.cacheIndex = -1;
    r.cachePrefix.clear();
    return 0;
}

void SetArchiveKeyString(const char* key)
{
    ArchiveReader& r = Reader();
    // Null and "" are kept apart: after null, MakeArchiveKey is given null and not an empty
    // string. Archives already open keep the key they were opened with.
    r.hasKeyString = key != nullptr;
    r.keyString = key ? key : "";
}

void CloseUnusedArchives()
{
    ArchiveReader& r = Reader();
    for (int i = 0; i < kMaxOpenArchives; ++i) {
        if (r.archives[i].used && r.archives[i].refCount <= 0) {
            CloseArchiveState(r.archives[i]);
            // The slot may go to another archive next, so the cache must not point at it any
            // longer.
            if (r.cacheIndex == i) r.cacheIndex = -1;
        }
    }
}

void ShutdownArchives()
{
    // Archives with open members are left alone, so members should be closed first. Search handles
    // still held become invalid.
    CloseUnusedArchives();
    ArchiveSearches().clear();
}

bool ListArchiveImage(const uint8_t* image, size_t size, const char* keyString, std::vector<ArchiveListing>& out)
{
    out.clear();
    std::vector<uint8_t> copy;
    TableView view;
    if (!UnscrambledImage(image, size, keyString, copy, view)) return false;
    bool ok = true;
    ListDirectory(view, copy, 0, "", 0, out, ok);
    // When the tables prove damaged part of the way, out still holds the entries listed before
    // that point.
    return ok;
}

bool ReadArchiveImageMember(const uint8_t* image, size_t size, const char* keyString, const std::string& path,
                            std::vector<uint8_t>& content)
{
    std::vector<uint8_t> copy;
    TableView view;
    if (!UnscrambledImage(image, size, keyString, copy, view)) return false;
    ArchiveFileEntry entry{};
    if (!view.FindMember(path.c_str(), entry)) return false;
    const uint64_t start = static_cast<uint64_t>(view.header.dataAddress) + entry.dataOffset;
    const uint64_t stored = entry.compressedSize == kArchiveStored ? entry.dataSize : entry.compressedSize;
    // The stored length, compressed or not, must lie inside the image before a pointer to it is
    // formed.
    if (start > copy.size() || stored > copy.size() - start) return false;
    const uint8_t* data = copy.data() + start;
    if (entry.compressedSize == kArchiveStored) {
        content.assign(data, data + entry.dataSize);
        return true;
    }
    // Tested before the resize, so a false size cannot ask for far more memory than the code could
    // fill.
    if (!PlausibleCompressedMember(entry)) return false;
    content.resize(entry.dataSize);
    // The decoder is given the buffer's size as its bound, and a result of another length counts
    // as failure.
    return DecodeArchiveData(data, static_cast<size_t>(stored), content.data(), content.size()) == entry.dataSize;
}
