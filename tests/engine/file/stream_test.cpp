// Tests of the file access layer: plain and memory read rules, threaded
// asynchronous reads, full paths, case-insensitive opening, file searches.
#include "engine/file/stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory.h"
#include "engine/platform/system/plain_file.h"
#include "tests/temp_folder.h"

namespace {

using StreamTest = test::TempFolderTest;

// Makes n bytes that climb by 7 from first, modulo 256, so neighbours differ and a read landing at
// a wrong offset shows up. The pattern repeats only after 256 bytes. Bytes(9) ends in 49, 56.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 0)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7);
    return bytes;
}

// One handle is carried through the whole sequence, so each expectation depends on the position
// and end flag left by the lines before it; inserting or reordering a call changes the later
// results.
TEST_F(StreamTest, PlainReadsDeliverWholeElementsAndSetEofAtTheEnd)
{
    WriteBytes("nine.bin", Bytes(9));
    const StreamFunctionTable& plain = PlainFileFunctions();
    const FileHandle f = plain.open("nine.bin", 0, 1, 0);
    ASSERT_NE(f, 0u);
    uint8_t buffer[64];
    // 40 bytes are asked for and 9 exist, giving two elements of 4. The flag checked below stays
    // clear, although the request was cut short, because one byte is still unread.
    EXPECT_EQ(plain.read(buffer, 4, 10, f), 2u);   // 9 bytes: two whole elements
    EXPECT_EQ(buffer[7], Bytes(9)[7]);
    EXPECT_EQ(plain.eof(f), 0);
    EXPECT_EQ(plain.read(buffer, 4, 1, f), 0u);    // one byte left: no whole element
    EXPECT_EQ(plain.eof(f), -1);
    EXPECT_EQ(plain.seek(f, 0, 2), 0);
    EXPECT_EQ(plain.eof(f), 0);                    // a seek clears it
    EXPECT_EQ(plain.read(buffer, 1, 1, f), 0u);
    EXPECT_EQ(plain.eof(f), -1);
    EXPECT_EQ(plain.seek(f, 100, 0), 0);           // past the end is accepted
    EXPECT_EQ(plain.read(buffer, 1, 1, f), 0u);
    // Whence 2 counts from the end: 9 - 3 = 6, which tell confirms, and the next read of up to 10
    // single bytes gets the 3 that remain.
    EXPECT_EQ(plain.seek(f, -3, 2), 0);
    EXPECT_EQ(plain.tell(f), 6);
    EXPECT_EQ(plain.read(buffer, 1, 10, f), 3u);
    EXPECT_EQ(plain.read(buffer, 0, 10, f), 0u);
    EXPECT_EQ(plain.close(f), 0);
    EXPECT_EQ(plain.close(f), -1);   // stale
    EXPECT_EQ(plain.open("missing.bin", 0, 1, 0), 0u);
}

// Differs from the plain file rule above: a cut-off last element counts as one delivered, so a
// caller cannot take the returned count times the element size as the number of valid bytes.
TEST_F(StreamTest, MemoryStreamDeliversTheLastPartialElementAsOne)
{
    const std::vector<uint8_t> ten = Bytes(10);
    MemoryStream* m = OpenMemoryStream(ten.data(), 10);
    ASSERT_NE(m, nullptr);
    StreamData s = MemoryStreamData(m);
    uint8_t buffer[20] = {};
    // Ten bytes hold two whole elements of 4, so this call stops at position 8 and leaves the
    // 2-byte rest to a call of its own.
    EXPECT_EQ(s.operations->read(buffer, 4, 5, s.data), 2u);
    EXPECT_EQ(s.operations->read(buffer, 4, 5, s.data), 1u);   // the last 2 bytes
    // The second read wrote from the start of buffer again: buffer[0] is ten[8] and buffer[1] is
    // ten[9]. The end flag still reads 0 here; it takes a read that delivers nothing to set it.
    EXPECT_EQ(buffer[1], ten[9]);
    EXPECT_EQ(s.operations->eof(s.data), 0);
    EXPECT_EQ(s.operations->read(buffer, 4, 5, s.data), 0u);
    EXPECT_EQ(s.operations->eof(s.data), -1);
    EXPECT_EQ(s.operations->seek(s.data, -100, 1), 0);   // clamped into 0 .. size
    EXPECT_EQ(s.operations->tell(s.data), 0);
    EXPECT_EQ(s.operations->seek(s.data, 100, 0), 0);
    EXPECT_EQ(s.operations->tell(s.data), 10);
    EXPECT_EQ(s.operations->idleCheck(s.data), 1);
    EXPECT_EQ(s.operations->close(s.data), 0);
}

// In asynchronous mode (last argument of open is 1) the result of read says what was requested,
// not what has arrived. The destination must stay alive and unread until idleCheck stops returning
// 0.
TEST_F(StreamTest, ThreadedAsynchronousReadsArriveWhenIdle)
{
    const std::vector<uint8_t> data = Bytes(1 << 20, 3);
    WriteBytes("big.bin", data);
    const StreamFunctionTable& plain = PlainFileFunctions();
    const FileHandle f = plain.open("big.bin", 0, 1, 1);
    ASSERT_NE(f, 0u);
    // Sized before the read starts, because the data is filled in while the test waits; resizing
    // the vector in between would move its storage away from under the read.
    std::vector<uint8_t> buffer(data.size());
    EXPECT_EQ(plain.read(buffer.data(), 1, buffer.size(), f), buffer.size());   // started
    while (plain.idleCheck(f) == 0) std::this_thread::yield();
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(plain.seek(f, 100, 0), 0);
    uint8_t small[4];
    plain.read(small, 1, 4, f);
    while (plain.idleCheck(f) == 0) std::this_thread::yield();
    EXPECT_EQ(small[0], data[100]);
    EXPECT_EQ(plain.close(f), -1);   // a threaded close always reports -1
    EXPECT_EQ(plain.open("missing.bin", 0, 1, 1), 0u);
}

TEST_F(StreamTest, FullPathsResolveDotsAgainstTheCurrentFolder)
{
    std::filesystem::create_directories("x/y");
    // The working folder moves two levels down so that both base and its parent lie inside the
    // test's own folder. base must be taken after this line, as relative paths resolve against the
    // new folder.
    std::filesystem::current_path("x/y");
    const std::string base = std::filesystem::current_path().generic_string();
    const std::string parent = std::filesystem::current_path().parent_path().generic_string();
    // Where paths have drives, a leading separator keeps the current drive.
    const std::string drive = PlatformPathsHaveDrives() ? base.substr(0, 2) : "";
    struct Case {
        std::string path;
        std::string want;
    };
    std::vector<Case> cases = {
        {"image\\b1.png", base + "/image/b1.png"},
        {"..\\a\\.\\b", parent + "/a/b"},
        {"/abs/./c//d/", drive + "/abs/c/d"},
        {"\\\\server\\share\\f", drive + "/server/share/f"},
        {"/..", drive + "/"},
        {"データ\\ソ.txt", base + "/データ/ソ.txt"},   // the trail byte 0x5C of ソ is no separator
    };
    if (PlatformPathsHaveDrives()) {
        // Two \"..\" after q:\\x would climb above the root, but stop there, leaving Q:/y. The
        // drive letter comes back in upper case, and q:x is taken from the root of the drive.
        cases.push_back({"q:\\x\\..\\..\\y", "Q:/y"});   // ".." never removes the drive
        cases.push_back({"q:x", "Q:/x"});
    } else {
        // Without drives a colon is an ordinary character, so q:x is just a file name in the
        // current folder.
        cases.push_back({"q:x", base + "/q:x"});
    }
    for (const Case& c : cases) {
        char out[1024];
        ASSERT_TRUE(MakeFullPath(out, c.path.c_str())) << c.path;
        EXPECT_EQ(std::string(out), c.want) << c.path;
        // A full path stays as it is (a model's folder is made full, then its textures' paths).
        char again[1024];
        ASSERT_TRUE(MakeFullPath(again, out)) << c.path;
        EXPECT_EQ(std::string(again), c.want) << c.path;
    }
    char out[1024];
    // Two separate limits are tried: here a single name of 256 characters, and below ten names of
    // 200, each shorter than that, which add up to 2010 characters and cannot fit the 1024-byte
    // buffer.
    EXPECT_FALSE(MakeFullPath(out, ("/" + std::string(256, 'a')).c_str()));
    std::string deep;
    for (int i = 0; i < 10; ++i) deep += "/" + std::string(200, 'b');
    EXPECT_FALSE(MakeFullPath(out, deep.c_str()));
}

TEST(PathTest, NativeNamesComeBackWhole)
{
    // UTF-8 names on disk, with characters Shift_JIS has and has not, and bytes that are no UTF-8.
    const char* names[] = {reinterpret_cast<const char*>(u8"caf\u00e9/na\u00efve \u00fc.png"), reinterpret_cast<const char*>(u8"\u30c7\u30fc\u30bf/\u30bd.txt"),
                           reinterpret_cast<const char*>(u8"\u20ac\U0001F3B0 mixed \u30c7"), "\xff\xfe\x80 raw", "\xff\xfe.dat",
                           "\xe3\x81 cut short", "ends cut \xc3", "\xc3\xa9\xa9 one too many", "plain/ascii.txt"};
    for (const char* name : names) {
        // The conversion must lose nothing, even for characters Shift_JIS lacks and for broken
        // UTF-8, because the only way back to the file on disk is ToNativePath applied to this
        // string.
        const std::string sjis = NativeToShiftJisPath(name);
        std::string back;
        ASSERT_TRUE(ToNativePath(sjis.c_str(), back)) << name;
        EXPECT_EQ(back, name);
    }
    // Characters Shift_JIS has are written in it.
    EXPECT_EQ(NativeToShiftJisPath(reinterpret_cast<const char*>(u8"\u30c7\u30fc\u30bf")), "データ");
}

TEST_F(StreamTest, PlainFilesAreFoundInAFolderNamedOutsideShiftJis)
{
    namespace fs = std::filesystem;
    // Shift_JIS has neither é nor ü, so this folder's name has to survive the round trip whenever
    // the current folder becomes part of a path, as in MakeFullPath below.
    const fs::path folder = u8"jeu caf\u00e9 \u00fc";
    fs::create_directories(folder / "data");
    WriteBytes(folder / "data" / "loose.txt", {1, 2, 3});
    fs::current_path(folder);
    const FileHandle file = FileOpen(GamePath("data\\loose.txt"), 0, 1, 0);
    ASSERT_NE(file, 0u);
    uint8_t bytes[4] = {};
    EXPECT_EQ(FileRead(bytes, 1, 4, file), 3u);
    EXPECT_EQ(bytes[2], 3);
    FileClose(file);
    char full[1024];
    ASSERT_TRUE(MakeFullPath(full, "data\\loose.txt"));
    std::string native;
    ASSERT_TRUE(ToNativePath(full, native));
    // The expected name is taken as UTF-8 with forward slashes and copied byte by byte, since
    // std::u8string and std::string do not compare directly.
    const std::u8string expected = (fs::current_path() / "data" / "loose.txt").generic_u8string();
    EXPECT_EQ(native, std::string(expected.begin(), expected.end()));
}

TEST(PathTest, TheLastSeparatorStepsOverTwoByteCharacters)
{
    // "ソ" is 0x83 0x5C in Shift_JIS: its trail byte is a backslash.
    const std::string so = "\x83\x5C";
    const std::pair<std::string, size_t> cases[] = {
        {"image\\b1.png", 5},
        {"data/" + so + ".png", 4},
        {"data\\" + so + so + "\\t.png", 9},
        {so + "x.png", std::string::npos},
        {"a/b\\c", 3},
        {"", std::string::npos},
        {"\x83", std::string::npos},   // a lead byte cut off at the end
    };
    for (const auto& [path, at] : cases) EXPECT_EQ(LastPathSeparator(path), at) << path;
    // The second argument replaces the set of separators. With the colon in it the answer is 1;
    // the backslash byte at offset 3 is still skipped as half of a character.
    EXPECT_EQ(LastPathSeparator("c:" + so, "\\/:"), 1u);
}

TEST_F(StreamTest, MissingPathsAreFoundAgainWithoutRegardToCase)
{
    std::filesystem::create_directories("Image");
    WriteBytes("Image/B1.png", Bytes(5));
    const StreamFunctionTable& plain = PlainFileFunctions();
    for (const char* path : {"Image/B1.png", "image\\b1.PNG", "IMAGE/b1.png"}) {
        const FileHandle f = plain.open(path, 0, 1, 0);
        EXPECT_NE(f, 0u) << path;
        plain.close(f);
    }
    EXPECT_EQ(plain.open("image\\b2.png", 0, 1, 0), 0u);
    EXPECT_EQ(plain.open("Image", 0, 1, 0), 0u);   // a folder is no file
}

TEST_F(StreamTest, SearchesListMatchingNames)
{
    for (const char* name : {"a1.png", "a2.png", "b1.png", "A3.PNG", "note.txt"}) WriteBytes(name, Bytes(3));
    std::filesystem::create_directory("dir");
    const StreamFunctionTable& plain = PlainFileFunctions();
    FileFindResult result{};
    std::set<std::string> found;
    int64_t search = plain.findFirst("a?.png", &result);
    ASSERT_NE(search, -1);
    // findFirst has already filled result with the first match, so the body runs before findNext
    // is asked for another. Collecting into a set keeps the test independent of the order in which
    // the folder is listed.
    do {
        found.insert(result.name);
        EXPECT_EQ(result.sizeLow, 3u);
        EXPECT_GT(result.lastWriteTime[0], 2000);
    } while (plain.findNext(search, &result) == 0);
    EXPECT_EQ(plain.findClose(search), 0);
    EXPECT_EQ(found, (std::set<std::string>{"a1.png", "a2.png", "A3.PNG"}));
    EXPECT_EQ(plain.findFirst("*.none", &result), -1);
    search = plain.findFirst("d*", &result);
    ASSERT_NE(search, -1);
    EXPECT_TRUE(result.isDirectory);
    plain.findClose(search);
    EXPECT_EQ(plain.findClose(12345), -1);
    EXPECT_EQ(plain.findNext(-7, &result), -1);
    // A star may stand for no characters at all, while a question mark needs exactly one, so it
    // fails on the empty name. Letters match without regard to case.
    EXPECT_TRUE(MatchFilePattern("*", ""));
    EXPECT_TRUE(MatchFilePattern("*.P?G", "b1.png"));
    EXPECT_FALSE(MatchFilePattern("?", ""));
}

}  // namespace
