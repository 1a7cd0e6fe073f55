// archive_writer.cpp - LZ encoding and archive layout.
//
// Layout written: header | member data | tables (names, file entries, directory
// records). Each directory's entries are adjacent in the file table; the root
// directory record is the first. The whole image is then scrambled with the key.
#include "tools/pack/archive_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/file/archive_format.h"
#include "engine/platform/system/plain_file.h"

namespace {

constexpr int kMinMatch = 4;
// The longest length the length field can carry: 4 + 255 * 32 + 31, from one extra byte above the
// five low bits in the control byte.
constexpr int kMaxMatch = 8195;
// The format reaches 16 MiB back; the search looks 1 MiB back along at most
// 32 earlier positions of the same hash, and takes a match of 128 bytes or
// more at once. Longer searches walk memory far back for every byte and cost
// far more than they gain on data that does not repeat.
constexpr uint32_t kMaxDistance = 1u << 20;
constexpr int kHashBits = 16;
constexpr int kMaxChain = 32;
constexpr size_t kGoodEnough = 128;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Reads four bytes at p, so the caller must have that many left. memcpy keeps the read legal at
// odd addresses, and the shift keeps the top 16 bits, which index the 65536 heads.
uint32_t Hash4(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
}

// Bytes a match takes when written: escape, control byte, an extra length byte from length 36 up,
// and one to three distance bytes. Length 36 at distance 257 costs 2 + 1 + 2 = 5. It must agree
// with what EncodeArchiveData writes.
int MatchCost(uint32_t length, uint32_t distance)
{
    const uint32_t d = distance - 1;
    const int field = d < 0x100 ? 1 : d < 0x10000 ? 2 : 3;
    return 2 + ((length - kMinMatch) >> 5 ? 1 : 0) + field;
}

}  // namespace

// Greedy encoder: at each position it takes the longest match found through the hash chains, or
// else writes one literal. The output can be longer than the input, so BuildArchive compares the
// sizes before using it.
std::vector<uint8_t> EncodeArchiveData(const uint8_t* data, size_t size)
{
    size_t counts[256] = {};
    for (size_t i = 0; i < size; ++i) ++counts[data[i]];
    // The rarest byte becomes the escape, since each literal equal to it has to be written twice.
    // On a tie, or for empty data, the lowest such value wins.
    const uint8_t escape = static_cast<uint8_t>(std::min_element(counts, counts + 256) - counts);

    std::vector<uint8_t> out;
    out.reserve(size / 2 + 16);
    Put32(out, static_cast<uint32_t>(size));
    // Holds the place of the total packed size, which is known after encoding and set at offset 4
    // then.
    Put32(out, 0);
    out.push_back(escape);

    std::vector<int32_t> head(1u << kHashBits, -1);
    // For each position, the one before it with the same hash. With head this forms chains that
    // run from the newest position to the oldest.
    std::vector<int32_t> previous(size, -1);
    auto insert = [&](size_t at) {
        // The last three positions have no four bytes to hash and stay out of the chains.
        if (at + kMinMatch > size) return;
        const uint32_t h = Hash4(data + at);
        previous[at] = head[h];
        head[h] = static_cast<int32_t>(at);
    };
    auto literal = [&](uint8_t b) {
        out.push_back(b);
        if (b == escape) out.push_back(escape);
    };

    size_t i = 0;
    while (i < size) {
        uint32_t bestLength = 0, bestDistance = 0;
        if (i + kMinMatch <= size) {
            const size_t limit = std::min<size_t>(size - i, kMaxMatch);
            int32_t candidate = head[Hash4(data + i)];
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain, candidate = previous[candidate]) {
                const size_t distance = i - static_cast<size_t>(candidate);
                // Distances grow along a chain, so every later candidate would be too far as well.
                if (distance > kMaxDistance) break;
                const uint8_t* a = data + candidate;
                const uint8_t* b = data + i;
                // A candidate that beats the best so far must also agree at index bestLength, so
                // one comparison drops most others before the full scan. A dropped candidate still
                // counts towards kMaxChain.
                if (a[bestLength < limit ? bestLength : 0] != b[bestLength < limit ? bestLength : 0]) continue;
                // The match may run on past i into the bytes it is itself producing: in eight
                // equal bytes, position 1 matches position 0 for length 7 at distance 1. A decoder
                // therefore has to copy such a match byte by byte, forwards.
                size_t length = 0;
                while (length < limit && a[length] == b[length]) ++length;
                // Strictly longer, so among equal lengths the nearest one stays, whose distance
                // needs no more bytes than the others.
                if (length > bestLength) {
                    bestLength = static_cast<uint32_t>(length);
                    bestDistance = static_cast<uint32_t>(distance);
                    if (length == limit || length >= kGoodEnough) break;
                }
            }
        }
        const int literalCost = static_cast<int>(bestLength);
        // The match has to save at least a byte, counting each literal as one. Length 4 at
        // distance 256 costs 3 and is taken; at distance 257 it costs 4 and is not.
        if (bestLength >= kMinMatch && MatchCost(bestLength, bestDistance) < literalCost) {
            const uint32_t extra = (bestLength - kMinMatch) >> 5;
            const uint32_t d = bestDistance - 1;
            const uint32_t field = d < 0x100 ? 0 : d < 0x10000 ? 1 : 2;
            // Control byte: the low five bits of length - 4, then the extra-byte flag, then the
            // number of distance bytes less one. Length 40 at distance 300 gives (4 << 3) | 4 | 1
            // = 37, followed by extra 1 and distance bytes 0x2B 0x01.
            const uint32_t v = (((bestLength - kMinMatch) & 31) << 3) | (extra ? 4u : 0u) | field;
            out.push_back(escape);
            // An escape followed by itself means a literal, so the control byte must not equal the
            // escape: values from the escape up are moved by one. The largest v is 254, so the sum
            // still fits in a byte.
            out.push_back(static_cast<uint8_t>(v >= escape ? v + 1 : v));
            if (extra) out.push_back(static_cast<uint8_t>(extra));
            for (uint32_t k = 0; k <= field; ++k) out.push_back(static_cast<uint8_t>(d >> (8 * k)));
            // Positions inside the match are entered too, so that later matches can start in the
            // middle of it.
            for (uint32_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            insert(i);
            literal(data[i]);
            ++i;
        }
    }
    Set32(out, 4, static_cast<uint32_t>(out.size()));
    return out;
}

// FILETIME counts 100 ns units from 1601, and the added constant is the seconds from then to 1970.
// Second 0 becomes 116444736000000000. Times before 1601 have no valid result.
uint64_t UnixToFileTime(int64_t seconds)
{
    return static_cast<uint64_t>(seconds + 11644473600ll) * 10000000ull;
}

// Drops the fraction of a second, so whole seconds survive a round trip through UnixToFileTime.
int64_t FileTimeToUnix(uint64_t fileTime)
{
    return static_cast<int64_t>(fileTime / 10000000ull) - 11644473600ll;
}

// Builds the tree, fixes the offset of every directory record, writes entries and member data, and
// then joins and scrambles the image. Offsets are 32 bits wide, so the whole archive has to stay
// below 4 GiB.
std::vector<uint8_t> BuildArchive(const std::vector<ArchiveSourceFile>& files, const ArchiveBuildOptions& options)
{
    // The tree: every directory with its children, in name order.
    struct Node {
        ArchiveSourceFile file;
        std::map<std::string, size_t> children;   // upper-cased name -> node
    };
    // Nodes refer to each other by index, because push_back may move them. Node 0 is the root,
    // which has no name.
    std::vector<Node> nodes(1);
    nodes[0].file.isDirectory = true;
    for (const ArchiveSourceFile& f : files) {
        size_t at = 0;
        size_t start = 0;
        while (start < f.path.size()) {
            size_t end = f.path.find('/', start);
            if (end == std::string::npos) end = f.path.size();
            const std::string name = f.path.substr(start, end - start);
            const bool last = end == f.path.size();
            start = end + 1;
            // Skips the empty parts that a leading or doubled slash leaves, so "a//b" is the same
            // as "a/b".
            if (name.empty()) continue;
            SearchName key;
            MakeSearchName(name.c_str(), key);
            auto found = nodes[at].children.find(key.upper);
            if (found == nodes[at].children.end()) {
                Node node;
                node.file.path = name;
                // A folder that is so far known just from a longer path is made here; its own
                // source entry may come later.
                node.file.isDirectory = !last || f.isDirectory;
                nodes.push_back(node);
                found = nodes[at].children.emplace(key.upper, nodes.size() - 1).first;
            }
            at = found->second;
            if (last) {
                // The source may come before or after its children, so it fills the existing node.
                // The first spelling of the name is kept, and of two sources with the same path
                // the later one's data stays.
                const std::string written = nodes[at].file.path;
                nodes[at].file = f;
                nodes[at].file.path = written;
            }
        }
    }

    const uint16_t version = options.version > 3 ? 3 : options.version;
    const size_t entrySize = ArchiveFileEntrySize(version);
    std::vector<uint8_t> names, fileTable, directoryTable, memberData;

    // Appends a name record: word count and parity in two bytes each, the upper-cased name for
    // searching, then the name as written, brought to the same length. Returns the record's offset
    // in the name table.
    auto addName = [&](const std::string& name) {
        SearchName key;
        MakeSearchName(name.c_str(), key);
        const uint32_t offset = static_cast<uint32_t>(names.size());
        names.push_back(static_cast<uint8_t>(key.wordCount));
        names.push_back(static_cast<uint8_t>(key.wordCount >> 8));
        names.push_back(static_cast<uint8_t>(key.parity));
        names.push_back(static_cast<uint8_t>(key.parity >> 8));
        names.insert(names.end(), key.upper.begin(), key.upper.end());
        std::string written = name;
        written.resize(key.upper.size(), '\0');
        names.insert(names.end(), written.begin(), written.end());
        return offset;
    };

    // Directories in breadth-first order; each gets its record and its adjacent entries.
    std::vector<size_t> queue{0};
    std::map<size_t, uint32_t> recordOf{{0, 0}};
    std::map<size_t, uint32_t> entryOf;
    directoryTable.resize(kArchiveDirectorySize);
    // The queue grows while it is walked, hence the index. All record offsets are settled in this
    // pass, since the entries written in the next one refer to records of directories not yet
    // reached.
    for (size_t q = 0; q < queue.size(); ++q) {
        const size_t dirNode = queue[q];
        for (const auto& [key, child] : nodes[dirNode].children) {
            if (nodes[child].file.isDirectory) {
                recordOf[child] = static_cast<uint32_t>(directoryTable.size());
                directoryTable.resize(directoryTable.size() + kArchiveDirectorySize);
                queue.push_back(child);
            }
        }
    }
    // Parents come before their children in the queue, so entryOf already holds a directory's own
    // entry when its record is filled in. Subdirectories' entries come later, so a directory's own
    // entries stay adjacent and a first offset and a count describe them.
    for (const size_t dirNode : queue) {
        const uint32_t record = recordOf[dirNode];
        const uint32_t first = static_cast<uint32_t>(fileTable.size());
        for (const auto& [key, child] : nodes[dirNode].children) {
            const ArchiveSourceFile& f = nodes[child].file;
            entryOf[child] = static_cast<uint32_t>(fileTable.size());
            std::vector<uint8_t> entry;
            Put32(entry, addName(f.path));
            Put32(entry, f.isDirectory ? kArchiveDirectoryAttribute : 0x20);
            for (const uint64_t t : {f.creationTime, f.lastWriteTime, f.lastWriteTime}) {
                Put32(entry, static_cast<uint32_t>(t));
                Put32(entry, static_cast<uint32_t>(t >> 32));
            }
            if (f.isDirectory) {
                // For a directory the data offset field holds its record's offset in the directory
                // table instead.
                Put32(entry, recordOf[child]);
                Put32(entry, 0);
                if (version >= 2) Put32(entry, kArchiveStored);
            } else {
                // Counted from the start of the member data, and so taken before the content is
                // appended.
                Put32(entry, static_cast<uint32_t>(memberData.size()));
                Put32(entry, static_cast<uint32_t>(f.content.size()));
                std::vector<uint8_t> packed;
                // Entries below version 2 have no packed size field, so their members have to be
                // stored as they are.
                if (options.compress && version >= 2 && !f.content.empty()) {
                    packed = EncodeArchiveData(f.content.data(), f.content.size());
                }
                // Packed data is kept when it is strictly smaller; otherwise the kArchiveStored
                // mark tells a reader that the raw bytes follow.
                if (!packed.empty() && packed.size() < f.content.size()) {
                    Put32(entry, static_cast<uint32_t>(packed.size()));
                    memberData.insert(memberData.end(), packed.begin(), packed.end());
                } else {
                    if (version >= 2) Put32(entry, kArchiveStored);
                    memberData.insert(memberData.end(), f.content.begin(), f.content.end());
                }
            }
            entry.resize(entrySize, 0);
            fileTable.insert(fileTable.end(), entry.begin(), entry.end());
        }
        const uint32_t count = static_cast<uint32_t>(nodes[dirNode].children.size());
        Set32(directoryTable, record + 0, dirNode == 0 ? kArchiveNoParent : entryOf[dirNode]);
        Set32(directoryTable, record + 8, count);
        Set32(directoryTable, record + 12, first);
    }
    // Parents: the record of the directory that lists each directory.
    for (const size_t dirNode : queue) {
        for (const auto& [key, child] : nodes[dirNode].children) {
            if (nodes[child].file.isDirectory) Set32(directoryTable, recordOf[child] + 4, recordOf[dirNode]);
        }
    }
    // The root is no directory's child, so the loop above leaves its parent field unset.
    Set32(directoryTable, 4, kArchiveNoParent);

    // Names come first, so their offsets hold unchanged within the tables. Zeros then bring the
    // file table to a multiple of four: 42 bytes of names become 44.
    std::vector<uint8_t> tables = names;
    while (tables.size() % 4) tables.push_back(0);
    const uint32_t fileTableOffset = static_cast<uint32_t>(tables.size());
    tables.insert(tables.end(), fileTable.begin(), fileTable.end());
    const uint32_t directoryTableOffset = static_cast<uint32_t>(tables.size());
    tables.insert(tables.end(), directoryTable.begin(), directoryTable.end());

    std::vector<uint8_t> image;
    image.push_back('D');
    image.push_back('X');
    image.push_back(static_cast<uint8_t>(version));
    image.push_back(0);
    // The member data and table positions count from the start of the image, but the two offsets
    // after them count from the start of the tables.
    Put32(image, static_cast<uint32_t>(tables.size()));
    Put32(image, static_cast<uint32_t>(kArchiveHeaderSize));
    Put32(image, static_cast<uint32_t>(kArchiveHeaderSize + memberData.size()));
    Put32(image, fileTableOffset);
    Put32(image, directoryTableOffset);
    image.insert(image.end(), memberData.begin(), memberData.end());
    image.insert(image.end(), tables.begin(), tables.end());

    uint8_t key[kArchiveKeySize];
    MakeArchiveKey(options.keyString, key);
    // Comes last, as it covers the header too and nothing can be patched in plain form afterwards.
    ScrambleArchiveBytes(image.data(), image.size(), 0, key);
    return image;
}

namespace {

// A Shift_JIS path with its ASCII letters lowered (two-byte characters kept):
// the archive finds members without regard to ASCII case.
std::string FoldedName(const std::string& sjis)
{
    std::string out = sjis;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        // The second byte of a pair can fall in the range of A to Z and must be skipped. Katakana
        // 0x83 0x41 would otherwise turn into 0x83 0x61, another character, and two different
        // names would seem to clash.
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < out.size()) {
            ++i;
        } else if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

// Lists each file and folder below the root, empty folders included, with '/' between the parts of
// a path. On failure, files may already hold the entries read before it.
bool ReadFolder(const std::string& folder, std::vector<ArchiveSourceFile>& files, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(std::u8string(folder.begin(), folder.end()));   // UTF-8, whatever the system's code page
    if (!fs::is_directory(root, ec)) {
        error = "not a folder: " + folder;
        return false;
    }
    // Names the archive could not tell apart are refused, never merged: names
    // that differ only in ASCII case, and names Shift_JIS cannot write.
    std::map<std::string, std::string> seen;   // folded Shift_JIS name -> the name on disk
    uint64_t total = 0;
    for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
        if (ec) {
            error = ec.message();
            return false;
        }
        const fs::path relative = fs::relative(it->path(), root, ec);
        const std::u8string utf8 = relative.generic_u8string();
        const std::string name(utf8.begin(), utf8.end());
#ifdef _WIN32
        struct _stat64 st{};
        const bool looked = _wstat64(it->path().c_str(), &st) == 0;
        const int64_t changed = st.st_ctime, written = st.st_mtime;
#else
        struct stat st{};
        const bool looked = stat(it->path().c_str(), &st) == 0;
        // On POSIX systems ctime is the last status change, not the creation; it goes into the
        // creation time field all the same. On Windows the same field is the creation time.
        const int64_t changed = st.st_ctim.tv_sec, written = st.st_mtim.tv_sec;
#endif
        // Only files and folders go in: a FIFO would hold the packer at its
        // open, a device be read without end, a link to nothing be lost.
        if (!looked) {
            error = "cannot read " + name + ": " + std::strerror(errno);
            return false;
        }
        const int kind = st.st_mode & S_IFMT;
        if (kind != S_IFREG && kind != S_IFDIR) {
            error = name + " is neither a file nor a folder (a FIFO, a device or a socket): the archive holds only those";
            return false;
        }
        ArchiveSourceFile file;
        file.path = Utf8ToShiftJis(name);
        // A character that Shift_JIS lacks does not come back the same, so the round trip finds
        // it.
        if (ShiftJisToUtf8(file.path.c_str()) != name) {
            error = "the name " + name + " cannot be written in Shift_JIS";
            return false;
        }
        // The key is the whole relative path, so equal names in different folders do not clash,
        // while "Data" and "data" side by side do.
        const auto [earlier, added] = seen.emplace(FoldedName(file.path), name);
        if (!added) {
            error = "the names " + earlier->second + " and " + name + " differ only in letter case; the archive cannot tell them apart";
            return false;
        }
        file.isDirectory = kind == S_IFDIR;
        // Checked before the content is read, so an oversized file is not loaded first. Folder
        // sizes are not added to the total.
        if (!file.isDirectory && (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFu || (total += static_cast<uint64_t>(st.st_size)) > 0xFFFFFFFFu)) {
            error = "the file " + name + " takes the archive over 4 GiB, more than it can hold";
            return false;
        }
        file.creationTime = UnixToFileTime(changed);
        file.lastWriteTime = UnixToFileTime(written);
        if (!file.isDirectory) {
            std::ifstream in(it->path(), std::ios::binary);
            file.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that could not be opened has its fail bit set and gives empty content, which
            // must not be packed as if it were an empty file.
            if (!in.good() && !in.eof()) {
                error = "cannot read " + name;
                return false;
            }
        }
        files.push_back(std::move(file));
    }
    return true;
}
