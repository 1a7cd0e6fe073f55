// Tests of the archive format, the LZ decoder and encoder, the archive-aware
// file functions and the packer.
#include "engine/file/archive.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <set>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/file/stream.h"
#include "tests/temp_folder.h"
#include "tools/pack/archive_writer.h"

namespace {

// The text is the same on every call, and a shorter one is the start of a longer one. The index
// steps by 7 through the 36 characters of words, with one more step after every 13 bytes: byte 0
// is 'm', byte 1 is words[7], 'u', and byte 13 is words[(91 + 1) % 36] = words[20]. The pattern
// repeats after 468 bytes, so the encoder finds long matches.
std::vector<uint8_t> Text(size_t n)
{
    const std::string words = "medal pusher jackpot roulette fever ";
    std::vector<uint8_t> out;
    for (size_t i = 0; out.size() < n; ++i) out.push_back(static_cast<uint8_t>(words[(i * 7 + i / 13) % words.size()]));
    return out;
}

// A fixed seed makes the same bytes on every run, and bytes with no pattern give the encoder next
// to nothing to match, the opposite case to Text.
std::vector<uint8_t> Random(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

// Decodes in two calls: with no output buffer the decoder returns the decoded size, with one it
// writes the bytes. A failure in either, or two different sizes, comes back as the single byte
// 0xEE, so no input here may decode to just that byte.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& compressed)
{
    const int64_t size = DecodeArchiveData(compressed.data(), compressed.size(), nullptr, 0);
    if (size < 0) return {0xEE};
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (DecodeArchiveData(compressed.data(), compressed.size(), out.data(), out.size()) != size) return {0xEE};
    return out;
}

// Compressed data from a header and code bytes.
std::vector<uint8_t> Codes(uint32_t decodedSize, uint8_t escape, const std::vector<uint8_t>& codes)
{
    // The header is 9 bytes, two sizes of 4 bytes and the escape, and the second size counts the
    // header too. Codes(3, 0xFF, four bytes) gives 3 0 0 0, 13 0 0 0, 0xFF and then the four.
    const uint32_t total = static_cast<uint32_t>(9 + codes.size());
    std::vector<uint8_t> out;
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(decodedSize >> (8 * k)));
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(total >> (8 * k)));
    out.push_back(escape);
    for (const uint8_t c : codes) out.push_back(c);
    return out;
}

// A match is the escape, a code byte, an optional extra length byte and the distance. The code
// holds the distance field's type in its low two bits, the extra-byte flag in the next, and the
// low five bits of length - 4 above them. At distance 1 the match reads bytes it has itself just
// written, so it must be copied forwards one byte at a time: 'z' and six copies make 7.
TEST(ArchiveDecodeTest, EscapePairsAndOverlappingMatches)
{
    // 0xFF 0xFF is one 0xFF; a match of length 6 at distance 1 repeats the last byte six times.
    EXPECT_EQ(Decode(Codes(3, 0xFF, {'a', 0xFF, 0xFF, 'b'})), (std::vector<uint8_t>{'a', 0xFF, 'b'}));
    // v = ((6 - 4) << 3) | 0 = 16 (below the escape 0xFF, so the code byte is 16), distance field 0 -> 1.
    EXPECT_EQ(Decode(Codes(7, 0xFF, {'z', 0xFF, 16, 0})), (std::vector<uint8_t>(7, 'z')));
    // A code byte above the escape stands for one less: escape 0x05, v = 16 is written 17.
    EXPECT_EQ(Decode(Codes(7, 0x05, {'q', 0x05, 17, 0})), (std::vector<uint8_t>(7, 'q')));
    // The extra length byte: v = (0 << 3) | 4, extra 1 -> length 4 + 32 = 36.
    EXPECT_EQ(Decode(Codes(37, 0xFF, {'k', 0xFF, 4, 1, 0})), (std::vector<uint8_t>(37, 'k')));
}

TEST(ArchiveDecodeTest, DamagedDataFailsWithoutReadingOrWritingOutside)
{
    // In the second entry, 'a' and a match of 6 make 7 bytes where 3 are claimed. In the seventh
    // the code 18 is 16 + 2, length 6 with distance field type 2, and the data ends before that
    // field.
    const std::vector<std::vector<uint8_t>> damaged = {
        Codes(4, 0xFF, {0xFF, 16, 0}),           // a match before anything was written
        Codes(3, 0xFF, {'a', 0xFF, 16, 0}),      // the match runs past the decoded size
        Codes(9, 0xFF, {'a', 'b'}),              // decodes to less than it claims
        Codes(1, 0xFF, {'a', 'b'}),              // more than it claims
        Codes(9, 0xFF, {'a', 0xFF}),             // ends inside a code pair
        Codes(9, 0xFF, {'a', 0xFF, 3, 0, 0, 0}), // distance field type 3
        Codes(9, 0xFF, {'a', 0xFF, 18}),         // distance field missing
        {1, 2, 3},                               // shorter than a header
    };
    for (size_t i = 0; i < damaged.size(); ++i) EXPECT_EQ(Decode(damaged[i]), std::vector<uint8_t>{0xEE}) << i;
    std::vector<uint8_t> lying = Codes(3, 0xFF, {'a', 'b', 'c'});
    // Byte 4 is the low byte of the compressed size: 9 + 3 = 12 becomes 200 while 12 bytes are
    // given. The call has no output buffer, so the refusal has to come before anything is written.
    lying[4] = 200;   // compressed size larger than the data
    EXPECT_EQ(DecodeArchiveData(lying.data(), lying.size(), nullptr, 0), -1);
}

TEST(ArchiveEncodeTest, EncoderRoundTripsAndCompressesRepetition)
{
    // The inputs reach the edges: nothing at all, one byte, which is shorter than the smallest
    // match of 4, random bytes in which the escape value turns up as data, and long runs.
    const std::vector<std::vector<uint8_t>> inputs = {
        {}, {7}, {0, 0, 0, 0, 0}, Text(100000), Random(70000, 1), std::vector<uint8_t>(50000, 0xAB),
        Text(20000), Random(300, 2),
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<uint8_t> packed = EncodeArchiveData(inputs[i].data(), inputs[i].size());
        EXPECT_EQ(Decode(packed), inputs[i]) << "input " << i;
    }
    EXPECT_LT(EncodeArchiveData(Text(100000).data(), 100000).size(), 20000u);
    const std::vector<uint8_t> run(50000, 0xAB);
    // The longest match is 31 + 255 * 32 + 4 = 8195 bytes, from five bits of the code and the
    // extra byte, so a run of 50000 needs about seven matches besides the 9 header bytes.
    EXPECT_LT(EncodeArchiveData(run.data(), run.size()).size(), 100u);   // long matches of up to 8195
}

// Tests here build archives in a temporary folder and read them back through the engine's file
// functions. The extension, the key string and the open archives outlive a single test, so SetUp
// and TearDown reset them. An archive can stay open after its last file is closed; a test that
// replaces, removes or re-keys one calls CloseUnusedArchives in between.
class ArchiveTest : public test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        SetStreamFunctionTable(nullptr);
        SetArchiveExtension("pack");
        SetArchiveKeyString(nullptr);
    }
    void TearDown() override
    {
        CloseUnusedArchives();
        SetArchiveExtension(nullptr);
        TempFolderTest::TearDown();
    }
    static ArchiveSourceFile Member(const std::string& path, std::vector<uint8_t> content)
    {
        return ArchiveSourceFile{path, false, std::move(content), UnixToFileTime(1700000000), UnixToFileTime(1700000000)};
    }
    void MakeArchive(const std::string& name, const std::vector<ArchiveSourceFile>& files, ArchiveBuildOptions options = {})
    {
        WriteBytes(name, BuildArchive(files, options));
    }
    // Gives the whole content, or the single byte 0xEE when the file does not open. A read that
    // fails part way ends the loop just like the end of the file, so it shows as short content.
    std::vector<uint8_t> ReadThroughTable(const char* path)
    {
        const FileHandle f = FileOpen(GamePath(path), 0, 1, 0);
        if (!f) return {0xEE};
        std::vector<uint8_t> out;
        uint8_t buffer[1000];
        size_t got;
        while ((got = FileRead(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + got);
        FileClose(f);
        return out;
    }
};

TEST_F(ArchiveTest, FolderIsServedFromItsArchiveWhateverTheCaseAndVersion)
{
    const std::vector<uint8_t> b1 = Text(5000), ball = Random(3000, 5), deep = Text(77);
    for (const uint16_t version : {0, 1, 2, 3}) {
        ArchiveBuildOptions options;
        options.version = version;
        MakeArchive("image.pack", {Member("b1.png", b1), Member("sub/Ball.PNG", ball), Member("sub/more/deep.txt", deep)},
                    options);
        EXPECT_EQ(ReadThroughTable("image\\b1.png"), b1) << "version " << version;
        EXPECT_EQ(ReadThroughTable("image\\B1.PNG"), b1) << "version " << version;
        EXPECT_EQ(ReadThroughTable("image/sub/ball.png"), ball) << "version " << version;
        EXPECT_EQ(ReadThroughTable("IMAGE\\SUB\\MORE\\DEEP.TXT"), deep) << "version " << version;
        EXPECT_EQ(ReadThroughTable("image\\sub"), std::vector<uint8_t>{0xEE});   // directories only
        // The next version is written to the same name, so the open archive has to go or it could
        // answer for the new one.
        CloseUnusedArchives();
    }
}

TEST_F(ArchiveTest, MissingMemberIsNotLookedForOnDiskButFoldersWithoutArchivesAre)
{
    std::filesystem::create_directories("image");
    std::filesystem::create_directories("data");
    WriteBytes("image/loose.png", Text(10));
    WriteBytes("data/model.mqo", Text(20));
    MakeArchive("image.pack", {Member("b1.png", Text(30))});
    EXPECT_EQ(ReadThroughTable("image\\loose.png"), std::vector<uint8_t>{0xEE});
    EXPECT_EQ(ReadThroughTable("data\\model.mqo"), Text(20));
    std::filesystem::remove("image.pack");
    // Without this the archive, still open, could go on standing for the folder after its file is
    // gone.
    CloseUnusedArchives();
    EXPECT_EQ(ReadThroughTable("image\\loose.png"), Text(10));
}

TEST_F(ArchiveTest, MemberReadsCountBytesAndSeeksClamp)
{
    MakeArchive("data.pack", {Member("ten.bin", Text(10))});
    const FileHandle member = FileOpen(GamePath("data\\ten.bin"), 0, 1, 0);
    ASSERT_NE(member, 0u);
    uint8_t buffer[16];
    // Twelve bytes are asked for and ten are there: the member reports 10, where a plain file
    // would report 2 whole elements of 4.
    EXPECT_EQ(FileRead(buffer, 4, 3, member), 10u);   // bytes, where a plain file gives elements
    EXPECT_EQ(FileRead(buffer, 4, 3, member), 0u);
    EXPECT_EQ(FileEof(member), -1);
    // Origin 2 counts from the end, so -4 lands on 10 - 4 = 6; the later seek to 50 stops at the
    // size, 10.
    EXPECT_EQ(FileSeek(member, -4, 2), 0);
    EXPECT_EQ(FileTell(member), 6);
    EXPECT_EQ(FileSeek(member, 50, 0), 0);
    EXPECT_EQ(FileTell(member), 10);
    EXPECT_EQ(FileIdleCheck(member), 1);
    EXPECT_EQ(FileClose(member), 0);
    EXPECT_EQ(FileClose(member), -1);
    // These handles were never given out: 511 is the last of 512 slots and not open, 9999 lies
    // past them. Both must be answered as failures.
    EXPECT_EQ(FileRead(buffer, 1, 1, 0xF0000000u | 511), 0u);
    EXPECT_EQ(FileTell(0xF0000000u | 9999), -1);
}

TEST_F(ArchiveTest, AReadPastTheEndOfAShortenedArchiveFails)
{
    // Random bytes are stored as they are: the member is read from the
    // archive file (asynchronously) on each read.
    const std::vector<uint8_t> content = Random(60000, 9);
    MakeArchive("data.pack", {Member("noise.bin", content)});
    const FileHandle member = FileOpen(GamePath("data\\noise.bin"), 0, 1, 0);
    ASSERT_NE(member, 0u);
    std::vector<uint8_t> buffer(1000);
    ASSERT_EQ(FileRead(buffer.data(), 1, buffer.size(), member), buffer.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin()));
    // The member was opened with its full size of 60000, but the file now ends at about half of
    // that, so reads succeed up to the cut and fail after it.
    std::filesystem::resize_file("data.pack", std::filesystem::file_size("data.pack") / 2);   // cut while open
    size_t total = buffer.size();
    for (size_t got; (got = FileRead(buffer.data(), 1, buffer.size(), member)) > 0;) {
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<long>(got), content.begin() + static_cast<long>(total)));
        total += got;
    }
    EXPECT_LT(total, content.size());   // the rest is gone: no stale bytes given as data
    FileClose(member);
}

TEST_F(ArchiveTest, ArchivesAreFoundInAFolderNamedOutsideShiftJis)
{
    const std::filesystem::path folder = reinterpret_cast<const char*>(u8"jeu caf\u00e9 \u00fc");
    std::filesystem::create_directories(folder);
    // Relative paths now resolve through this folder, so the archive is found only if a name that
    // Shift_JIS cannot hold survives the way.
    std::filesystem::current_path(folder);
    MakeArchive("data.pack", {Member("x.txt", Text(10))});
    EXPECT_EQ(ReadThroughTable("data\\x.txt"), Text(10));
}

TEST_F(ArchiveTest, ArchiveSearchesSplitThePatternByCharacter)
{
    // "ソ" is 0x83 0x5C: in the name part of a pattern its trail byte is no separator.
    MakeArchive("data.pack", {Member("ソa.txt", Text(3)), Member("ソb.txt", Text(4)), Member("c.txt", Text(5))});
    FileFindResult result{};
    std::set<std::string> found;
    // Byte 0x5C is also the backslash. Split byte by byte, the pattern would be cut in the middle
    // of its first character and would look in a folder that does not exist.
    const int64_t search = FileFindFirst("data\\ソ*.txt", &result);
    ASSERT_NE(search, -1);
    do {
        found.insert(result.name);
    } while (FileFindNext(search, &result) == 0);
    FileFindClose(search);
    EXPECT_EQ(found, (std::set<std::string>{"ソa.txt", "ソb.txt"}));
}

TEST_F(ArchiveTest, The513thOpenFileIsRefused)
{
    MakeArchive("data.pack", {Member("a.bin", Text(4))});
    std::vector<FileHandle> open;
    // One member opened again and again takes a new slot each time, so a small archive is enough
    // to reach the limit.
    for (int i = 0; i < kMaxOpenArchiveFiles; ++i) {
        const FileHandle f = FileOpen(GamePath("data\\a.bin"), 0, 1, 0);
        ASSERT_NE(f, 0u) << i;
        open.push_back(f);
    }
    EXPECT_EQ(FileOpen(GamePath("data\\a.bin"), 0, 1, 0), 0u);
    for (const FileHandle f : open) FileClose(f);
    EXPECT_NE(FileOpen(GamePath("data\\a.bin"), 0, 1, 0), 0u);
}

TEST_F(ArchiveTest, KeysTheArchiveWasMadeWith)
{
    ArchiveBuildOptions keyed;
    keyed.keyString = "secret";
    MakeArchive("data.pack", {Member("a.bin", Text(40))}, keyed);
    EXPECT_EQ(ReadThroughTable("data\\a.bin"), std::vector<uint8_t>{0xEE});   // the default key cannot read it
    // Archives opened under one key are dropped before the key changes, so that the next read
    // opens the file anew.
    CloseUnusedArchives();
    SetArchiveKeyString("secret");
    EXPECT_EQ(ReadThroughTable("data\\a.bin"), Text(40));
    CloseUnusedArchives();
    SetArchiveKeyString(nullptr);

    // The second key (twelve zero bytes) reads an archive that was never scrambled.
    std::vector<uint8_t> image = BuildArchive({Member("a.bin", Text(40))}, {});
    uint8_t key[kArchiveKeySize];
    MakeArchiveKey(nullptr, key);
    // Scrambling is its own inverse: the same key applied a second time from the same position 0
    // brings back the unscrambled bytes.
    ScrambleArchiveBytes(image.data(), image.size(), 0, key);
    WriteBytes("plain.pack", image);
    EXPECT_EQ(ReadThroughTable("plain\\a.bin"), Text(40));
}

TEST_F(ArchiveTest, DamagedArchivesFailToOpenAndNeverReadOutside)
{
    const std::vector<uint8_t> good = BuildArchive({Member("a.bin", Text(400)), Member("d/b.bin", Random(100, 3))}, {});
    uint8_t key[kArchiveKeySize];
    MakeArchiveKey(nullptr, key);
    std::vector<uint8_t> plain = good;
    // Unscrambled first, so that the cases can change single fields; write scrambles the result
    // again.
    ScrambleArchiveBytes(plain.data(), plain.size(), 0, key);
    auto write = [&](std::vector<uint8_t> bytes) {
        ScrambleArchiveBytes(bytes.data(), bytes.size(), 0, key);
        WriteBytes("data.pack", bytes);
        CloseUnusedArchives();
    };
    auto set32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // Byte 12 of the header holds the address of the tables, and bytes 16 and 20 hold where the
    // file table and the directory table start, counted from that address. A field in a table is
    // therefore at tablesAddress + table offset + field offset, for example + 32 for the data
    // offset of the first file entry.
    const uint32_t tablesAddress = *reinterpret_cast<const uint32_t*>(&plain[12]);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
        {"tables past the end", [&](std::vector<uint8_t>& b) { set32(b, 4, 0x7FFFFFFF); }},
        {"file table offset past the tables", [&](std::vector<uint8_t>& b) { set32(b, 16, 0x10000000); }},
        {"directory table offset past the tables", [&](std::vector<uint8_t>& b) { set32(b, 20, 0xFFFFFFF0); }},
        {"version 4", [&](std::vector<uint8_t>& b) { b[2] = 4; }},
        {"name offset outside the name table", [&](std::vector<uint8_t>& b) {
             const uint32_t fileTable = *reinterpret_cast<const uint32_t*>(&b[16]);
             set32(b, tablesAddress + fileTable, 0xFFFFFF00);
         }},
        {"entry count that lies", [&](std::vector<uint8_t>& b) {
             const uint32_t directories = *reinterpret_cast<const uint32_t*>(&b[20]);
             set32(b, tablesAddress + directories + 8, 0x7FFFFFFF);
         }},
        {"data offset past the file", [&](std::vector<uint8_t>& b) {
             const uint32_t fileTable = *reinterpret_cast<const uint32_t*>(&b[16]);
             set32(b, tablesAddress + fileTable + 32, 0x7FFFFFF0);
         }},
        {"compressed data damaged", [&](std::vector<uint8_t>& b) { for (size_t i = 24; i < 60; ++i) b[i] = 0xFF; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = plain;
        c.damage(bytes);
        write(bytes);
        const std::vector<uint8_t> got = ReadThroughTable("data\\a.bin");
        // Damage need not touch a.bin, so the right content is as good as a refusal; anything
        // else, such as partial or altered bytes, fails.
        EXPECT_TRUE(got == std::vector<uint8_t>{0xEE} || got == Text(400)) << c.what;
        ReadThroughTable("data\\d\\b.bin");
    }
}

TEST_F(ArchiveTest, PackerCreateThenExtractReproducesTheFolder)
{
    namespace fs = std::filesystem;
    fs::create_directories("src/models/sub");
    WriteBytes("src/models/a.mqo", Text(12345));
    WriteBytes("src/models/sub/noise.bin", Random(40000, 4));
    WriteBytes("src/empty.txt", {});
    WriteBytes(reinterpret_cast<const char*>(u8"src/画像.png"), Text(77));   // a UTF-8 name on disk
    const std::string pack = std::string(PACK_TOOL);
    ASSERT_EQ(std::system((pack + " create out.pack src").c_str()), 0);
    ASSERT_EQ(std::system((pack + " list out.pack > list.txt").c_str()), 0);
    ASSERT_EQ(std::system((pack + " extract out.pack back").c_str()), 0);
    for (const char* file : {"models/a.mqo", "models/sub/noise.bin", "empty.txt"}) {
        EXPECT_EQ(ReadBytes(fs::path("back") / file), ReadBytes(fs::path("src") / file)) << file;
    }
    EXPECT_EQ(ReadBytes(fs::path("back") / reinterpret_cast<const char*>(u8"画像.png")), Text(77));
    // Times are compared in whole seconds, so a fraction lost on the way through the archive does
    // not count.
    const auto seconds = [](const fs::path& p) { return std::chrono::floor<std::chrono::seconds>(fs::last_write_time(p)); };
    EXPECT_EQ(seconds("back/models/a.mqo"), seconds("src/models/a.mqo"));
    EXPECT_NE(std::system((pack + " list src/empty.txt > /dev/null 2>&1").c_str()), 0);
    // And the engine reads the packed folder as the folder.
    fs::rename("out.pack", "src2.pack");
    // There is no folder src2, so the content can come only from the archive.
    EXPECT_EQ(ReadThroughTable("src2\\MODELS\\A.MQO"), Text(12345));
}

#ifndef _WIN32
// The packer reads only regular files as archives and writes beside what it
// replaces: a folder, a device or a write that fails is a message and status
// 1, never an abort, an endless read, or an archive or member destroyed.
TEST_F(ArchiveTest, PackerFailuresSaySoAndLeaveWhatWasThere)
{
    namespace fs = std::filesystem;
    const std::string pack = std::string(PACK_TOOL);
    // A packer ended by a signal gives -1, which no case expects, so an abort is told apart from a
    // proper failure with status 1.
    const auto status = [&](const std::string& args) {
        const int code = std::system((pack + " " + args + " 2> err.txt").c_str());
        return WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    };
    const auto said = [&] {
        const std::vector<uint8_t> err = ReadBytes("err.txt");
        return std::string(err.begin(), err.end());
    };
    fs::create_directories("src");
    WriteBytes("src/a.txt", Text(5000));
    ASSERT_EQ(status("create old.pack src"), 0);
    const std::vector<uint8_t> old = ReadBytes("old.pack");

    for (const char* notAnArchive : {".", "/dev/zero", "/dev/null", "missing.pack"}) {
        EXPECT_EQ(status(std::string("list ") + notAnArchive), 1) << notAnArchive;
        EXPECT_NE(said().find("cannot read"), std::string::npos) << notAnArchive << ": " << said();
    }

    // A folder in the place of the temporary file makes the write fail even for root, whom
    // permission bits would not stop.
    fs::create_directory("old.pack.tmp");   // the new archive cannot be written beside the old one
    // A new archive would hold this file as well, so the comparison below would notice that the
    // old one was replaced.
    WriteBytes("src/b.txt", Text(99));
    EXPECT_EQ(status("create old.pack src"), 1);
    EXPECT_NE(said().find("old.pack"), std::string::npos) << said();
    EXPECT_EQ(ReadBytes("old.pack"), old);
    fs::remove("old.pack.tmp");

    ASSERT_EQ(status("extract old.pack back"), 0);
    fs::create_directory("back/a.txt.tmp");   // nor the member beside its earlier copy
    // Three bytes differ from the 5000 in the archive, so the check shows that the earlier copy
    // stayed.
    WriteBytes("back/a.txt", Text(3));
    EXPECT_EQ(status("extract old.pack back"), 1);
    EXPECT_NE(said().find("a.txt"), std::string::npos) << said();
    EXPECT_EQ(ReadBytes("back/a.txt"), Text(3));
}

// A folder to pack holds files and folders only: a FIFO (whose open would
// hold the packer for ever), a device (read without end until memory ran out)
// or a link to nothing is refused by name with status 1, and no archive made.
// An archive made again keeps its mode. Names from outside reach the terminal
// with their control characters escaped.
TEST_F(ArchiveTest, PackerRefusesSpecialFilesByNameAndEscapesWhatItPrints)
{
    namespace fs = std::filesystem;
    const std::string pack = std::string(PACK_TOOL);
    const auto run = [&](const std::string& args, std::string& said) {
        const int code = std::system((pack + " " + args + " > out.txt 2> err.txt").c_str());
        const std::vector<uint8_t> err = ReadBytes("err.txt"), out = ReadBytes("out.txt");
        said = std::string(err.begin(), err.end()) + std::string(out.begin(), out.end());
        return WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    };
    const struct {
        const char* name;
        // Returns void because ASSERT_EQ can be used only in a function that does.
        void (*make)();
    } cases[] = {
        {"pipe", [] { ASSERT_EQ(mkfifo("src/pipe", 0600), 0); }},
        {"zero", [] { fs::create_symlink("/dev/zero", "src/zero"); }},
        {"nowhere", [] { fs::create_symlink("not-there", "src/nowhere"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("src");
        fs::create_directories("src");
        WriteBytes("src/a.txt", Text(10));
        c.make();
        std::string said;
        EXPECT_EQ(run("create out.pack src", said), 1);
        EXPECT_NE(said.find(c.name), std::string::npos) << said;
        EXPECT_FALSE(fs::exists("out.pack"));
    }
    fs::remove_all("src");
    fs::create_directories("src");
    WriteBytes("src/bell\a\x1b[2J.txt", Text(10));
    std::string said;
    ASSERT_EQ(run("create out.pack src", said), 0) << said;
    // Owner only, a mode narrower than a newly made file would usually get, so a replacement that
    // lost the old mode shows.
    fs::permissions("out.pack", fs::perms::owner_read | fs::perms::owner_write);   // made again, it stays so
    ASSERT_EQ(run("create out.pack src", said), 0) << said;
    EXPECT_EQ(fs::status("out.pack").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(run("list out.pack", said), 0);
    EXPECT_NE(said.find("bell\\x07\\x1b[2J.txt"), std::string::npos) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos);
    // The shell's printf turns the octal codes into real control bytes. No such file exists, so
    // here the name comes back through the error message.
    EXPECT_EQ(run("list \"$(printf 'no\\033]0;title\\007.pack')\"", said), 1);
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_NE(said.find("no\\x1b]0;title\\x07.pack"), std::string::npos) << said;
}
#endif

TEST_F(ArchiveTest, PackerRefusesFoldersItCannotPackWhole)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string named;   // the message names this file
    };
    // Lookups ignore letter case, so two names that differ only in it would be one member, and a
    // name Shift_JIS cannot hold cannot be stored as it is. The first two cases need a disk that
    // tells letter case apart.
    const Case cases[] = {
        {"letter case", {"a.png", "A.png"}, "a.png"},
        {"letter case in a folder", {"Sub/x.txt", "sub/y.txt"}, "sub"},
        {"outside Shift_JIS", {reinterpret_cast<const char*>(u8"\u00e9.txt"), reinterpret_cast<const char*>(u8"\u00fc.txt")},
         reinterpret_cast<const char*>(u8"\u00e9.txt")},
    };
    const std::string pack = std::string(PACK_TOOL);
    for (const Case& c : cases) {
        fs::remove_all("src");
        for (const std::string& file : c.files) {
            fs::create_directories((fs::path("src") / file).parent_path());
            WriteBytes(fs::path("src") / file, Text(10));
        }
        fs::remove("out.pack");
        EXPECT_NE(std::system((pack + " create out.pack src 2> err.txt").c_str()), 0) << c.name;
        EXPECT_FALSE(fs::exists("out.pack")) << c.name;
        const std::vector<uint8_t> err = ReadBytes("err.txt");
        EXPECT_NE(std::string(err.begin(), err.end()).find(c.named), std::string::npos) << c.name;
    }
    // A file over 4 GiB (sparse: nothing is written) is refused before it is read.
    fs::remove_all("src");
    fs::create_directories("src");
    WriteBytes(fs::path("src") / "big.bin", {});
    // This is 4294967297 bytes, one more than 4 GiB and so too large for a 32-bit size.
    fs::resize_file(fs::path("src") / "big.bin", (uint64_t{1} << 32) + 1);
    EXPECT_NE(std::system((pack + " create out.pack src 2> err.txt").c_str()), 0);
    const std::vector<uint8_t> err = ReadBytes("err.txt");
    EXPECT_NE(std::string(err.begin(), err.end()).find("big.bin"), std::string::npos);
}

}  // namespace
