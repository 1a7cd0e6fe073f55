// Tests of the settings file: what is read, what is refused or clamped and
// reported, what is written back; the command line over the file; where a
// picture goes in a window of any shape.
#include "game/shell/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "game/shell/main_loop.h"
#include "tests/temp_folder.h"

namespace {

TEST(SettingsTest, ReadsEachEntryAndWritesWhatItRead)
{
    const std::string text =
        "[window]\nx = -20\ny=40\nwidth = 1600\nheight = 900\nfullscreen = yes\n"
        "[display]\nantialiasing = off\nresolution = screen\nhints = no\nfps = off\n"
        "[sound]\nmaster = 70\nmusic = 30\neffects = 0\nmute = on\n"
        "[gamepad]\nrumble = no\n[general]\nlanguage = en\n";
    std::vector<std::string> complaints;
    const PlayerSettings s = ParseSettings(text, complaints);
    EXPECT_TRUE(complaints.empty()) << complaints.front();
    PlayerSettings expected;
    expected.windowX = -20;
    expected.windowY = 40;
    expected.windowWidth = 1600;
    expected.windowHeight = 900;
    expected.fullScreen = 1;
    expected.antialiasing = Antialiasing::Off;
    expected.resolution = Resolution::Screen;
    expected.hints = false;
    expected.showFps = false;
    expected.masterVolume = 70;
    expected.musicVolume = 30;
    expected.effectsVolume = 0;
    expected.mute = true;
    expected.rumble = false;
    expected.language = 1;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(ParseSettings(FormatSettings(s), complaints), s);
    EXPECT_TRUE(complaints.empty());
    EXPECT_EQ(ParseSettings("", complaints), PlayerSettings{});
}

TEST(SettingsTest, DamagedUnknownAndOutOfRangeLinesAreReportedAndIgnored)
{
    struct Case {
        const char* text;
        const char* complaint;   // a part of a complaint expected
        int music;               // the music level read
    };
    const Case cases[] = {
        {"[sound]\nmusic = 150\n", "out of range, 100 taken", 100},
        {"[sound]\nmusic = -3\n", "out of range, 0 taken", 0},
        {"[sound]\nmusic = loud\n", "not a whole number", 100},
        {"[sound]\nmusic = 99999999999999999999\n", "not a whole number", 100},
        {"[sound]\nvolume = 10\nmusic = 40\n", "[sound] volume: unknown", 40},
        {"[sond]\nmusic = 10\n", "[sond] music: unknown", 100},
        {"[sound]\nmute = perhaps\nmusic = 40\n", "not a value it takes", 40},
        {"[sound]\nthis line has no equals sign\nmusic = 40\n", "line 2 cannot be read", 40},
        {"[sound\nmusic = 40\n", "line 1 cannot be read", 100},   // and music is in no section
    };
    for (const Case& c : cases) {
        std::vector<std::string> complaints;
        const PlayerSettings s = ParseSettings(c.text, complaints);
        const bool found = std::any_of(complaints.begin(), complaints.end(),
                                       [&](const std::string& k) { return k.find(c.complaint) != std::string::npos; });
        EXPECT_TRUE(found) << c.text << (complaints.empty() ? "(no complaint)" : complaints[0]);
        EXPECT_EQ(s.musicVolume, c.music) << c.text;
    }
    std::vector<std::string> complaints;
    const PlayerSettings tiny = ParseSettings("[window]\nwidth = 20\nheight = 900\n", complaints);
    EXPECT_EQ(tiny.windowWidth, 0);   // too small to play in: no remembered size
}


class SettingsFileTest : public test::TempFolderTest {};

// What the file says reaches the terminal with its control characters
// escaped: a section, name or value could otherwise retitle or clear it.
TEST_F(SettingsFileTest, ComplaintsOnTheTerminalCarryNoControlCharacters)
{
    WriteBytes("settings.ini", {'[', 's', 0x1b, ']', '\n', 'm', 0x07, ' ', '=', ' ', '1', '\n', '[', 's', 'o', 'u', 'n',
                                'd', ']', '\n', 'm', 'u', 's', 'i', 'c', ' ', '=', ' ', 0x1b, '[', '2', 'J', '\n'});
    testing::internal::CaptureStderr();
    LoadSettingsFile(GamePath("settings.ini"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find('\x07'), std::string::npos) << said;
    EXPECT_NE(said.find("[s\\x1b] m\\x07: unknown"), std::string::npos) << said;
    EXPECT_NE(said.find("'\\x1b[2J' is not a whole number"), std::string::npos) << said;
}

TEST_F(SettingsFileTest, TheFileIsReplacedWholeAndAMissingOneGivesTheDefaults)
{
    EXPECT_EQ(LoadSettingsFile(GamePath("settings.ini")), PlayerSettings{});
    PlayerSettings s;
    s.musicVolume = 35;
    s.mute = true;
    ASSERT_TRUE(SaveSettingsFile(GamePath("settings.ini"), s));
    EXPECT_EQ(LoadSettingsFile(GamePath("settings.ini")), s);
    EXPECT_FALSE(SaveSettingsFile(GamePath("no such folder\\settings.ini"), s));
    EXPECT_EQ(LoadSettingsFile(GamePath("settings.ini")), s);   // a failed save leaves the file as it was
}

TEST(SettingsTest, TheCommandLineWinsOverTheFile)
{
    PlayerSettings kept;
    kept.musicVolume = 20;
    kept.effectsVolume = 30;
    kept.windowWidth = 1600;
    kept.windowHeight = 900;
    kept.fullScreen = 1;
    kept.mute = true;

    PlayerSettings s = kept;
    EXPECT_FALSE(ApplyRunSettings(RunOptions{}, s));
    EXPECT_EQ(s, kept);

    RunOptions options;
    options.musicVolume = 80;
    options.screenMode = 0;   // --windowed: the keys' full screen is forgotten
    s = kept;
    EXPECT_TRUE(ApplyRunSettings(options, s));
    EXPECT_EQ(s.musicVolume, 80);
    EXPECT_EQ(s.effectsVolume, 30);
    EXPECT_EQ(s.fullScreen, -1);
    EXPECT_EQ(s.windowWidth, 1600);

    options = RunOptions{};
    options.language = 0;     // --language ja: kept for later starts
    s = kept;
    EXPECT_TRUE(ApplyRunSettings(options, s));
    EXPECT_EQ(s.language, 0);

    options = RunOptions{};
    options.windowSize = 1;   // --window 800x600: the remembered size is forgotten
    s = kept;
    EXPECT_TRUE(ApplyRunSettings(options, s));
    EXPECT_EQ(s.windowWidth, 0);

    options = RunOptions{};
    options.resetSettings = true;
    options.effectsVolume = 10;
    s = kept;
    EXPECT_TRUE(ApplyRunSettings(options, s));
    PlayerSettings expected;
    expected.effectsVolume = 10;
    EXPECT_EQ(s, expected);
}

TEST(PictureFitTest, ThePictureKeepsItsShapeCentredWithBars)
{
    struct Case {
        int areaWidth, areaHeight;
        PictureRect expected;
    };
    const Case cases[] = {
        {1024, 768, {0, 0, 1024, 768}},
        {640, 480, {0, 0, 640, 480}},
        {1600, 900, {200, 0, 1200, 900}},     // wide: bars left and right
        {1920, 1080, {240, 0, 1440, 1080}},
        {800, 1000, {0, 200, 800, 600}},      // tall: bars above and below
        {1001, 750, {0, 0, 1000, 750}},       // a pixel over: the rest to the right
        {3, 2, {0, 0, 3, 2}},
        {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PictureRect r = FitPicture(1024, 768, c.areaWidth, c.areaHeight);
        EXPECT_EQ(r.left, c.expected.left) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(r.top, c.expected.top) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(r.width, c.expected.width) << c.areaWidth << "x" << c.areaHeight;
        EXPECT_EQ(r.height, c.expected.height) << c.areaWidth << "x" << c.areaHeight;
    }
}

}  // namespace
