// Tests of the folders an installed program uses: the user's data folder
// from XDG_DATA_HOME or HOME, made when missing, and paths made absolute.
#include "engine/file/folders.h"
#include "engine/file/whole_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/temp_folder.h"

namespace {

// Sets (or unsets, with nullopt) an environment variable for a test's length.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvironmentValue()
    {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

using FoldersTest = test::TempFolderTest;

TEST_F(FoldersTest, TheUserDataFolderFollowsXdgThenHomeAndIsMade)
{
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;   // "" : none
    };
    const Case cases[] = {
        {here + "/xdg", here + "/home", here + "/xdg/game"},
        {std::nullopt, here + "/home", here + "/home/.local/share/game"},
        {"relative/xdg", here + "/home", here + "/home/.local/share/game"},   // a relative value is ignored
        {"", here + "/home", here + "/home/.local/share/game"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EnvironmentValue xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        const std::string folder = UserDataFolder("game").Utf8();
        EXPECT_EQ(folder, c.expected);
        if (!c.expected.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.expected;
        }
    }
    {
        // A file where the folder should be: no folder.
        std::filesystem::create_directories(here + "/blocked");
        WriteBytes(here + "/blocked/game", {1});
        EnvironmentValue xdg("XDG_DATA_HOME", here + "/blocked"), home("HOME", std::nullopt);
        EXPECT_TRUE(UserDataFolder("game").empty());
    }
}

TEST_F(FoldersTest, PathsAreMadeAbsoluteAgainstTheWorkingFolder)
{
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(AbsoluteNativePath(NativePath("shot.png")).Utf8(), here + "/shot.png");
    EXPECT_EQ(AbsoluteNativePath(NativePath("/tmp/shot.png")).Utf8(), "/tmp/shot.png");
    EXPECT_FALSE(ProgramFolder().empty());
    EXPECT_TRUE(NativePathExists(ProgramFolder()));
    EXPECT_FALSE(NativePathExists(NativePath(here + "/nothing")));
}

}  // namespace

// Text from files reaches the terminal with its control characters escaped:
// a journal's version text once retitled and cleared the terminal it was
// printed on. Letters of any script, and the path separators, pass as they are.
// A file the program opens by a native name is a regular file: a FIFO is
// refused at once (its open would wait for a writer, or a reader, for ever),
// as are a device and a folder; a regular file opens, and "wb" empties it.
TEST_F(FoldersTest, NativeFilesAreRegularFilesAndAFifoNeverHoldsTheOpen)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    std::filesystem::create_directory("folder");
    WriteBytes("file", {1, 2, 3});
    for (const char* name : {"pipe", "/dev/null", "folder"}) {
        for (const char* mode : {"rb", "wb", "ab"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            EXPECT_EQ(OpenNativeFile(NativePath(name), mode), nullptr);
        }
        EXPECT_FALSE(IsFileOrNothing(NativePath(name))) << name;
    }
    EXPECT_TRUE(IsFileOrNothing(NativePath("file")));
    EXPECT_TRUE(IsFileOrNothing(NativePath("not-there")));
    std::FILE* file = OpenNativeFile(NativePath("file"), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 1);
    std::fclose(file);
    file = OpenNativeFile(NativePath("file"), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(ReadBytes("file").empty());
    file = OpenNativeFile(NativePath("new"), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(std::filesystem::is_regular_file("new"));
}

// A link leads where it points, even to a file not there yet: writing
// through it creates that file, so it is the same file as that name.
TEST_F(FoldersTest, PathsResolveThroughLinksToFilesNotThereYet)
{
    std::filesystem::create_directory("sub");
    std::filesystem::create_symlink("sub/save", "link");
    std::filesystem::create_symlink("link", "link2");
    const std::string here = std::filesystem::current_path().generic_string();
    EXPECT_EQ(ResolvedNativePath(NativePath("link2")).Utf8(), here + "/sub/save");
    EXPECT_EQ(ResolvedNativePath(NativePath("sub/../sub/./save")).Utf8(), here + "/sub/save");
    EXPECT_TRUE(SameNativeFile(NativePath("link2"), NativePath("sub/save")));
    EXPECT_FALSE(SameNativeFile(NativePath("link2"), NativePath("sub/other")));
}

// A game path in a message is written as the system writes paths: its "\\"
// and "/" both as "/" here, and what could reprogram the terminal escaped.
TEST(PathForMessagesTest, TheSystemsSeparatorsAndNoControlCharacters)
{
    EXPECT_EQ(PathForMessages(GamePath("/home/player/.local/share/vaduvadoz\\Savedata.dat")),
              "/home/player/.local/share/vaduvadoz/Savedata.dat");
    EXPECT_EQ(PathForMessages(GamePath("data\\dai.mqo")), "data/dai.mqo");
    EXPECT_EQ(PathForMessages(GamePath("image\\\x1b[2J.png")), "image/\\x1b[2J.png");
}

TEST(TerminalTextTest, ControlCharactersAreEscapedAndTextStays)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"a\tb\nc\rd\x7f", "a\\x09b\\x0ac\\x0dd\\x7f"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},                                                   // C1's CSI
        {reinterpret_cast<const char*>(u8"セーブ café data\\dai.mqo"), reinterpret_cast<const char*>(u8"セーブ café data\\dai.mqo")},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(TerminalText(text), shown) << shown;
}
