// main_loop.cpp - start-up and the fixed-rate frame loop.
//
// One pass: pump, clear, key counters, the Escape and F12 tests; the single
// loading pass shows its notice, loads and starts the music; every playing
// pass steps the table, the roulette ball, the slot and the payout and draws
// the scene; then the frame-rate figure, the test keys, a wait for the end of
// the pass's 50 ms period on a fixed schedule (the present and the pump fit
// inside it), and the present. The game counts frames, not time: a slow
// machine slows the game rather than skipping steps.
#include "game/shell/main_loop.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/engine.h"
#include "engine/app/window.h"
#include "engine/core/log.h"
#include "engine/core/time_random.h"
#include "engine/file/folders.h"
#include "engine/file/whole_file.h"
#include "engine/graphics/draw2d.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"
#include "engine/input/devices.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/record/journal.h"
#include "game/record/save_file.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/keys.h"
#include "game/rules/slot.h"
#include "game/shell/asset_loading.h"
#include "game/shell/controls.h"
#include "game/shell/language_choice.h"
#include "game/shell/pacing.h"
#include "game/shell/program_icon.h"
#include "game/show/guide.h"
#include "game/show/hints.h"
#include "game/show/language.h"
#include "game/show/scene.h"
#include "game/show/sounds.h"

namespace {

// Start-up options read from the saved record.
void ApplyStartupOptions()
{
    switch (gameState.windowSizeOption) {
    case 0: SetWindowScale(0.625); break;
    case 1: SetWindowScale(0.78125); break;
    case 2: SetWindowScale(1.0); break;
    default: break;
    }
    switch (gameState.screenModeOption) {
    case 0: ChangeWindowMode(1); break;
    case 1: ChangeWindowMode(0); break;
    default: break;
    }
}

// Sleeps to about a millisecond before `ms` after `since`, then reads the
// clock for the rest.
void WaitUntil(int32_t since, int32_t ms)
{
    const int32_t wait = ms - ElapsedMilliseconds(since);
    if (wait > 1) SleepMicroseconds(static_cast<int64_t>(wait - 1) * 1000);
    while (ElapsedMilliseconds(since) < ms) {
    }
}

// The last frame copied from the back buffer, written as a PNG on the way out.
struct ShownFrame {
    std::vector<uint8_t> bgra;
    int width = 0;
    int height = 0;

    void Keep() { CopyScreen(bgra, width, height); }
    bool Write(const NativePath& path) const
    {
        if (!bgra.empty() && SavePicturePng(path, width, height, bgra.data(), width * 4)) return true;
        std::fprintf(stderr, "vaduvadoz: no screenshot written to %s\n", TerminalText(path.Utf8()).c_str());
        return false;
    }
};

// The demonstration's keys: the real ones, plus a held A (a medal every five
// frames), the aim swept across the table, and Space when the machine asks.
void DemoKeys(uint8_t keys[kKeyCount])
{
    const InputSnapshot& input = GetInputSnapshot();
    std::copy(input.keys, input.keys + kKeyCount, keys);
    const int32_t frame = GetNowMilliseconds() / 50;
    keys[kVkA] = kVirtualKeyDown;
    keys[(frame / 36) % 2 == 0 ? kVkRight : kVkLeft] = kVirtualKeyDown;   // right, then left
    if (AsksForSpace() && frame % 2 == 0) keys[kVkSpace] = kVirtualKeyDown;
}

}  // namespace

const char* const kRunUsage =
    "usage: vaduvadoz [options]\n"
    "  --window 640x480|800x600|1024x768   the window's size (kept in the save for later starts)\n"
    "  --fullscreen, --windowed            full screen or a window (kept in the save)\n"
    "  --medals detailed|low-cost          the medal model (kept in the save)\n"
    "  --music-volume N, --effects-volume N  the music's and the effects' levels, 0-100\n"
    "                                      (kept in settings.ini beside the save)\n"
    "  --smooth on|off                     motion drawn at the display's rate between the\n"
    "                                      20 Hz rule frames, or once per rule frame (kept)\n"
    "  --language CODE                     the language of what the game shows: ja, en or\n"
    "                                      another built in (kept; the system's by default)\n"
    "  --reset-settings                    settings.ini back to its defaults\n"
    "  --demo SECONDS [--load SAVE]        the machine plays itself for that long; nothing is saved\n"
    "  --screenshot FILE.png               the last frame shown, written when the run ends\n"
    "  --record JOURNAL                    write a journal of the run as it is played\n"
    "  --replay JOURNAL [--save-to SAVE]   play a journal back (Escape or F12 end it); the save\n"
    "                                      is not touched, SAVE gets the record at its end\n"
    "  --demo SECONDS --replay JOURNAL     the demonstration plays the journal's keys\n"
    "  --help, --version\n"
    "keys: Left/Right aim the chute; Z/X drop a medal on the left/right rail, A/S held\n"
    "  stream them; Space presses the challenge and stops the fever multiplier; F12 (or\n"
    "  Escape held) saves and quits; P or Pause pauses; M mutes; -/+ set the volume;\n"
    "  Alt+Enter or F11 switches full screen. The window can be resized and maximised.\n"
    "mouse (or touch): the chute follows the pointer over the table; a click drops a medal\n"
    "  from the chute's side, a held button streams them; the right button or the wheel\n"
    "  press is Space.\n"
    "gamepad: left stick or D-pad aim; A drops (held: streams); X and B drop from the left\n"
    "  and right rail; Y is Space; Start pauses; Back+Start saves and quits; it rumbles\n"
    "  when jackpot mode begins, the jackpot is paid and the fever game starts.\n"
    "exit status: 0 after a normal end; 1 when a file named is a FIFO, a device or a folder, a\n"
    "journal cannot be read, or the save, the settings, the journal, the screenshot or the\n"
    "--save-to record cannot be written; 2 for a wrong command line; 255 when the game cannot\n"
    "start (no display or graphics device, or another copy running)\n";

namespace {

// A value from a fixed list: its place in the list, or -1 and a message
// naming the list.
template <size_t N>
int PickValue(const std::string& flag, const std::string& value, const char* const (&names)[N], std::string& error)
{
    for (size_t i = 0; i < N; ++i) {
        if (value == names[i]) return static_cast<int>(i);
    }
    error = flag + " takes ";
    for (size_t i = 0; i < N; ++i) error += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(names[i]);
    error += ", not '" + value + "'";
    return -1;
}

// A level 0..100, or -1 and a message.
int PickLevel(const std::string& flag, const std::string& value, std::string& error)
{
    char* end = nullptr;
    const long level = std::strtol(value.c_str(), &end, 10);
    if (!value.empty() && end && !*end && level >= 0 && level <= 100) return static_cast<int>(level);
    error = flag + " takes a level from 0 to 100, not '" + value + "'";
    return -1;
}

constexpr const char* kWindowSizeNames[] = {"640x480", "800x600", "1024x768"};   // windowSize 0, 1, 2
constexpr const char* kMedalModelNames[] = {"detailed", "low-cost"};             // medalModel 0, 1
constexpr const char* kSmoothNames[] = {"off", "on"};                             // smooth 0, 1

// The command line's options: each sets its part of the options from its
// value (or from its name alone), or says what is wrong.
struct RunOption {
    const char* name;
    bool takesValue;
    bool (*apply)(const std::string& flag, const std::string& value, RunOptions& o, std::string& error);
};
constexpr RunOption kRunOptionTable[] = {
    {"--help", false, [](const std::string&, const std::string&, RunOptions& o, std::string&) { return o.help = true; }},
    {"-h", false, [](const std::string&, const std::string&, RunOptions& o, std::string&) { return o.help = true; }},
    {"--version", false, [](const std::string&, const std::string&, RunOptions& o, std::string&) { return o.version = true; }},
    {"--fullscreen", false,
     [](const std::string&, const std::string&, RunOptions& o, std::string&) {
         o.screenMode = 1;
         return true;
     }},
    {"--windowed", false,
     [](const std::string&, const std::string&, RunOptions& o, std::string&) {
         o.screenMode = 0;
         return true;
     }},
    {"--demo", true,
     [](const std::string&, const std::string& v, RunOptions& o, std::string& e) {
         char* end = nullptr;
         o.demoSeconds = std::strtod(v.c_str(), &end);
         if (end && !*end && o.demoSeconds > 0 && o.demoSeconds <= 86400) return true;
         e = "--demo takes a number of seconds";
         return false;
     }},
    {"--load", true, [](const std::string&, const std::string& v, RunOptions& o, std::string&) { o.loadFile = NativePath(v); return true; }},
    {"--screenshot", true,
     [](const std::string&, const std::string& v, RunOptions& o, std::string&) {
         o.screenshotFile = NativePath(v);
         return true;
     }},
    {"--record", true, [](const std::string&, const std::string& v, RunOptions& o, std::string&) { o.recordFile = NativePath(v); return true; }},
    {"--replay", true, [](const std::string&, const std::string& v, RunOptions& o, std::string&) { o.replayFile = NativePath(v); return true; }},
    {"--save-to", true, [](const std::string&, const std::string& v, RunOptions& o, std::string&) { o.saveToFile = NativePath(v); return true; }},
    {"--window", true,
     [](const std::string& f, const std::string& v, RunOptions& o, std::string& e) {
         return (o.windowSize = PickValue(f, v, kWindowSizeNames, e)) >= 0;
     }},
    {"--music-volume", true,
     [](const std::string& f, const std::string& v, RunOptions& o, std::string& e) {
         return (o.musicVolume = PickLevel(f, v, e)) >= 0;
     }},
    {"--effects-volume", true,
     [](const std::string& f, const std::string& v, RunOptions& o, std::string& e) {
         return (o.effectsVolume = PickLevel(f, v, e)) >= 0;
     }},
    {"--smooth", true,
     [](const std::string& f, const std::string& v, RunOptions& o, std::string& e) {
         return (o.smooth = PickValue(f, v, kSmoothNames, e)) >= 0;
     }},
    {"--language", true,
     [](const std::string&, const std::string& v, RunOptions& o, std::string&) {
         // A language the game is not built in is said, and English shown.
         Language language = Language::English;
         if (!FindLanguage(v, language)) {
             std::fprintf(stderr, "vaduvadoz: the game is not built in '%s' (it speaks %s): English it is\n",
                          TerminalText(v).c_str(), BuiltLanguageList().c_str());
         }
         o.language = static_cast<int>(language);
         return true;
     }},
    {"--reset-settings", false,
     [](const std::string&, const std::string&, RunOptions& o, std::string&) { return o.resetSettings = true; }},
    {"--medals", true,
     [](const std::string& f, const std::string& v, RunOptions& o, std::string& e) {
         return (o.medalModel = PickValue(f, v, kMedalModelNames, e)) >= 0;
     }},
};

}  // namespace

bool ParseRunOptions(int argc, char** argv, RunOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const RunOption* option = nullptr;
        for (const RunOption& candidate : kRunOptionTable) {
            if (flag == candidate.name) option = &candidate;
        }
        if (!option) {
            error = "unknown option '" + flag + "'";
            return false;
        }
        if (option->takesValue && (i + 1 >= argc || argv[i + 1][0] == '\0')) {   // an empty value is none
            error = flag + " needs a value";
            return false;
        }
        const std::string value = option->takesValue ? argv[++i] : "";
        if (!option->apply(flag, value, options, error)) return false;
    }
    if (!options.loadFile.empty() && options.demoSeconds <= 0) {
        error = "--load goes with --demo";
        return false;
    }
    const bool replay = !options.replayFile.empty();
    if (!options.saveToFile.empty() && !replay) {
        error = "--save-to goes with --replay";
        return false;
    }
    if (replay && (!options.recordFile.empty() || !options.loadFile.empty())) {
        error = "a replay starts from its journal: not with --record or --load";
        return false;
    }
    if (replay && (options.windowSize >= 0 || options.screenMode >= 0 || options.medalModel >= 0)) {
        error = "a replay keeps the settings of its journal's record";
        return false;
    }
    return true;
}

bool ApplyStartupSettings(const RunOptions& options)
{
    GameState& s = gameState;
    if (options.windowSize >= 0) s.windowSizeOption = options.windowSize;
    if (options.screenMode >= 0) s.screenModeOption = options.screenMode;
    if (options.medalModel >= 0) s.medalModelOption = options.medalModel;
    return options.windowSize >= 0 || options.screenMode >= 0 || options.medalModel >= 0;
}

bool ApplyRunSettings(const RunOptions& options, PlayerSettings& settings)
{
    bool changed = false;
    if (options.resetSettings) {
        changed = !(settings == PlayerSettings{});
        settings = PlayerSettings{};
    }
    auto put = [&](int& setting, int value) {
        if (value < 0 || setting == value) return;
        setting = value;
        changed = true;
    };
    put(settings.musicVolume, options.musicVolume);
    put(settings.effectsVolume, options.effectsVolume);
    put(settings.language, options.language);
    if (options.smooth >= 0 && settings.smooth != (options.smooth == 1)) {
        settings.smooth = options.smooth == 1;
        changed = true;
    }
    // A window size or mode on the command line wins over the one the keys
    // and the window kept.
    if (options.windowSize >= 0 && settings.windowWidth > 0) {
        settings.windowWidth = settings.windowHeight = 0;
        changed = true;
    }
    if (options.screenMode >= 0 && settings.fullScreen >= 0) {
        settings.fullScreen = -1;
        changed = true;
    }
    return changed;
}

// Run where its assets are (the build folder, a test's folder), the game
// uses the working folder for everything, as it always has. Installed (no
// assets here, the packs in the data folder installed beside the program:
// ../share/vaduvadoz, or ../share/games/vaduvadoz for Debian), it reads its assets
// there and keeps its save and log in the user's data folder; the paths given
// on the command line keep meaning what they meant where the player typed them.
void ChooseFolders(RunOptions& options)
{
    const bool assetsHere = NativePathExists(NativePath("data")) || NativePathExists(NativePath("data.pack")) ||
                            NativePathExists(NativePath("image")) || NativePathExists(NativePath("image.pack"));
    if (assetsHere) return;
    const NativePath share = ProgramFolder() / VADUVADOZ_DATA_FROM_PROGRAM;
    if (!NativePathExists(share / "data.pack") || !NativePathExists(share / "image.pack")) return;
    const NativePath data = UserDataFolder("vaduvadoz");
    if (data.empty()) {
        std::fprintf(stderr, "vaduvadoz: no folder for the save (set HOME or XDG_DATA_HOME); it goes to the working folder\n");
    } else {
        SetSaveFolder(GamePathOf(data));
        SetLogFolder(data.Utf8());
    }
    for (NativePath* path : {&options.loadFile, &options.saveToFile, &options.screenshotFile, &options.recordFile,
                             &options.replayFile}) {
        *path = AbsoluteNativePath(*path);
    }
    if (!ChangeWorkingFolder(share)) std::fprintf(stderr, "vaduvadoz: cannot enter %s\n", TerminalText(share.Utf8()).c_str());
}

namespace {

constexpr const char* kWindowTitle = "vaduvadoz！ ＜グランフォルテ＞";

// The files of the game's own that no output of a run may write over (a
// journal recorded over the save is played as a machine at the next start; one
// recorded to the save's temporary file is deleted at the next save): the
// save, its backup and the temporary files of both, the settings file and its
// temporary file, and the log. The saves set aside as damaged are matched by
// their name's beginning (OverwritesAGamesFile).
std::vector<std::pair<const char*, NativePath>> GamesOwnFiles()
{
    const NativePath save = NativePathOf(SaveFolderFile("Savedata.dat"));
    const NativePath settings = NativePathOf(SaveFolderFile(kSettingsFileName));
    return {
        {"the save", save},
        {"the save's temporary file", NativePath(save.Utf8() + ".tmp")},
        {"the save's backup", NativePath(save.Utf8() + ".bak")},
        {"the save's backup", NativePath(save.Utf8() + ".bak.tmp")},
        {"the settings file", settings},
        {"the settings file", NativePath(settings.Utf8() + ".tmp")},
        {"the log", NativePath(LogFilePath(AbsoluteNativePath(NativePath(".")).Utf8()))},
    };
}

// The game's file an output would write over ("" for none), by where the
// output leads, whether the file is there yet or not.
std::string OverwritesAGamesFile(const NativePath& output)
{
    for (const auto& [what, file] : GamesOwnFiles()) {
        if (SameNativeFile(output, file)) return what;
    }
    const std::string resolved = ResolvedNativePath(output).Utf8();
    const std::string save = ResolvedNativePath(AbsoluteNativePath(NativePathOf(SaveFolderFile("Savedata.dat")))).Utf8();
    const size_t slash = save.rfind('/');
    const std::string damaged = save.substr(0, slash + 1) + "Savedata.dat.damaged-";
    if (!resolved.empty() && resolved.compare(0, damaged.size(), damaged) == 0) return "a save kept aside as damaged";
    return "";
}

// The files the run was asked to read or write, looked at before anything is
// opened: each must be a regular file or nothing yet (a FIFO would hold the
// game at its open, a device take what is written and lose it), else status 1;
// an output must not be one of the game's own files, else status 2. 0 when all
// is well; the message in `error` otherwise.
int CheckRunFiles(const RunOptions& options, std::string& error)
{
    const struct { const char* option; const NativePath& path; bool output; } files[] = {
        {"--record", options.recordFile, true},
        {"--screenshot", options.screenshotFile, true},
        {"--save-to", options.saveToFile, true},
        {"--replay", options.replayFile, false},
        {"--load", options.loadFile, false},
    };
    for (const auto& file : files) {
        if (file.path.empty()) continue;
        const std::string named = std::string(file.option) + " " + file.path.Utf8();
        if (!IsFileOrNothing(file.path)) {
            error = named + " is not a file (a folder, a FIFO or a device)";
            return 1;
        }
        if (!file.output) continue;
        if (const std::string own = OverwritesAGamesFile(file.path); !own.empty()) {
            error = named + " would write over " + own;
            return 2;
        }
    }
    return 0;
}

// Reads the record the run starts from (the journal's, the demonstration's,
// or the player's save) and opens the journal to record; false and a message
// when a journal cannot be read or written.
bool PrepareRun(const RunOptions& options, std::string& error)
{
    const bool replay = !options.replayFile.empty();
    if (replay) {
        if (!StartReplay(options.replayFile, error)) return false;
    } else if (options.demoSeconds > 0) {
        if (!LoadGameStateFile(GamePathOf(options.loadFile)) && !options.loadFile.empty()) {   // without --load: a new game
            error = "cannot open " + options.loadFile.Utf8();
            return false;
        }
        ApplyStartupSettings(options);
    } else {
        LoadGameState();
        if (ApplyStartupSettings(options)) SaveGameState();   // the settings hold for later starts
    }
    // The settings file: read by every run, written only by the player's own
    // game (a demonstration or a replay leaves the disk as it was).
    const bool ownGame = !replay && options.demoSeconds <= 0;
    const GamePath settingsPath = SaveFolderFile(kSettingsFileName);
    PlayerSettings settings = LoadSettingsFile(settingsPath);
    const bool given = ApplyRunSettings(options, settings);
    StartControls(settings, ownGame ? settingsPath : GamePath(), given);
    if (given) SaveControlsSettings();   // the settings given hold for later starts
    SetLanguage(settings.language >= 0 ? static_cast<Language>(settings.language) : SystemLanguage());
    SetHintsShown(settings.hints);
    PlayRuleEventsAloud();
    return options.recordFile.empty() ||
           StartRecording(options.recordFile, static_cast<uint32_t>(GetNowMilliseconds()), error);
}

// The engine's settings for the window, the log and the icon.
void SetUpEngine(const RunOptions& options)
{
    const bool screenshot = !options.screenshotFile.empty();
    ResetGameWork();
    SetScreenMode(1024, 768, 32, 60);
    ApplyStartupOptions();
    const PlayerSettings& settings = GetPlayerSettings();
    SetWindowFreeSize(true);
    // A run that writes a screenshot draws at the screen's own 1024 x 768,
    // the screenshot's size, whatever the window's.
    constexpr DrawnPixels kDrawnPixels[] = {DrawnPixels::Automatic, DrawnPixels::Window, DrawnPixels::Screen};
    SetDrawnPixels(screenshot ? DrawnPixels::Screen : kDrawnPixels[static_cast<int>(settings.resolution)]);
    constexpr int kAntialiasSamples[] = {-1, 4, 0};   // automatic, on, off
    SetAntialiasSamples(kAntialiasSamples[static_cast<int>(settings.antialiasing)]);
    if (settings.windowWidth > 0) {
        SetWindowPlacement(WindowPlacement{settings.windowX, settings.windowY, settings.windowWidth, settings.windowHeight});
    } else if (options.windowSize < 0 && gameState.windowSizeOption == 0) {
        // The first start, no size chosen: the largest of the three layouts
        // (640 x 480, 800 x 600, 1024 x 768) the desktop has room for.
        SetWindowScaleChoices({0.625, 0.78125, 1.0});
    }
    if (settings.fullScreen >= 0) ChangeWindowMode(settings.fullScreen == 1 ? 0 : 1);
    SetWindowTitle(kWindowTitle);
    SetDrawOnceWhenInactive(1);   // the paused notice is drawn when the window goes behind others
    SetLogOutputEnabled(0);
    // Diagnosis: Log.txt in the working folder when VADUVADOZ_LOG says yes.
    const char* log = std::getenv("VADUVADOZ_LOG");
    const int logged = log && *log ? ReadYesNo(log) : 0;
    if (logged < 0) std::fprintf(stderr, "vaduvadoz: VADUVADOZ_LOG=%s is no yes or no: no log\n", TerminalText(log).c_str());
    if (logged == 1) SetLogOutputEnabled(1);
    RegisterProgramIcon();
    SetWindowIconId(kProgramIconId);
}

// A save that failed on the way out is shown in the window for a few
// seconds before it closes, besides the line on the terminal: a player who
// started the game from a menu sees no terminal. Nothing waits when the
// window is already gone.
void ShowSaveFailure()
{
    const int32_t shown = GetNowMilliseconds();
    while (ElapsedMilliseconds(shown) < 4000 && PumpMessages() == 0 && ClearScreen() == 0) {
        SetDefaultFontSize(25);
        DrawTextAt(10, 330, Tr("セーブできませんでした。前のセーブはそのままです。"), MakeColor(255, 64, 64), 0);
        SetDefaultFontSize(18);
        DrawTextAt(10, 370, Untranslated(SaveFolderFile("Savedata.dat").c_str()).c_str(), MakeColor(255, 255, 255), 0);
        SetDefaultFontSize(15);
        PresentFrame();
        WaitUntil(GetNowMilliseconds(), 100);
    }
}

// Every way out of a run writes what the run was asked to write: the last
// frame shown, the journal with its counts, and the record (the player's
// save, or a replay's --save-to) and the settings. The exit status: 0, or 1
// when the screenshot, the journal, the save, the --save-to record or the
// settings could not be written.
int EndRun(const RunOptions& options, const ShownFrame& shown)
{
    const bool replay = !options.replayFile.empty();
    bool written = true;
    if (!options.screenshotFile.empty()) written = shown.Write(options.screenshotFile);
    const bool recording = GetJournalMode() == JournalMode::Recording;
    const JournalCounts counts = GetJournalCounts();
    std::string message;
    if (!FinishJournal(message)) written = false;
    if (!message.empty()) std::fprintf(stderr, "vaduvadoz: %s\n", TerminalText(message).c_str());
    if (recording || replay) {
        std::fprintf(stderr, "vaduvadoz: %lld frames %s (the rules read the clock %lld times and the effects %lld times)\n",
                     static_cast<long long>(counts.frames), recording ? "recorded" : "replayed",
                     static_cast<long long>(counts.clockReadings), static_cast<long long>(counts.effectReadings));
    }
    if (replay) {
        if (!options.saveToFile.empty() && !SaveGameStateFile(GamePathOf(options.saveToFile))) written = false;
    } else if (options.demoSeconds <= 0 && !SaveGameState()) {   // neither a demonstration nor a replay touches the player's save
        written = false;
        ShowSaveFailure();
    }
    if (!SaveControlsSettings()) written = false;
    return written ? 0 : 1;
}

// The loading pass: its notice, the assets, the music. False when the
// machine cannot be drawn (its assets said on the terminal).
bool LoadingPass()
{
    SetDefaultFontSize(25);
    DrawTextAt(10, 700, Tr("データを読み込んでいます..."), MakeColor(255, 0, 0), 0);
    SetDefaultFontSize(18);
    DrawTextAt(10, 620, Tr("←→ 狙い   Z/X 投入   A/S 連続投入   Space 押し   P 一時停止"), MakeColor(255, 255, 255), 0);
    DrawTextAt(10, 648, Tr("M 消音   -/+ 音量   Alt+Enter/F11 全画面   F12 セーブして終了"), MakeColor(255, 255, 255), 0);
    DrawTextAt(10, 676, Tr("マウス: 台の上で狙い、クリックで投入、押し続けて連続投入、右クリックで押し"), MakeColor(255, 255, 255), 0);
    SetDefaultFontSize(15);
    PresentFrame();
    if (!LoadAssets()) return false;
    EnterPlay();
    return true;
}

// Waits until `ms` into the period that began at `periodStart`, handing the
// frame's draws to the driver first.
// What the screens over the machine see of the pass.
struct ScreenView {
    bool still;      // the machine stands still (paused, the guide open, the window behind others)
    bool inactive;   // the window is in the background
    bool touch;      // the player has no keyboard
    double figure;   // the display's frame-rate figure
};

// A screen over the machine: its step takes the pass's input (nullptr: it
// takes none), it may hold the machine still, and it draws over the scene.
struct Screen {
    ScreenStep (*step)(bool machineStill);
    bool (*holdsMachine)();
    void (*draw)(const ScreenView& view);
    bool withScene;   // drawn only over the machine (not over the loading notice)
};

// The screens in the order they are drawn, bottom first; the top one takes
// the pass's input first, and one that takes it leaves nothing to those
// below. A new screen is one more line here.
constexpr Screen kScreens[] = {
    // Labels, pop-ups, prompts and the credit-out notice, whose restart comes
    // before the frame's input.
    {[](bool still) { return still ? ScreenStep{} : StepHints(); }, nullptr,
     [](const ScreenView& v) { DrawHints(v.still, v.inactive, v.touch); }, true},
    // The corner's figures.
    {nullptr, nullptr,
     [](const ScreenView& v) {
         if (GetPlayerSettings().showFps) DrawTextFormat(954, 748, MakeColor(255, 0, 0), "%.1fFPS", v.figure);
         if (!v.touch) DrawTextAt(800, 10, Tr("F12...セーブして終了"), MakeColor(255, 255, 255), 0);
     },
     false},
    // The settings keys, pause and their notice.
    {[](bool) {
         StepControls();
         return ScreenStep{};
     },
     IsGamePaused, [](const ScreenView&) { DrawControlsNotice(); }, false},
    // The guide takes every press while it is open (and the one that opens it).
    {[](bool) { return StepGuide(); }, IsGuideOpen, [](const ScreenView&) { DrawGuide(); }, false},
};

bool MachineHeld()
{
    for (const Screen& screen : kScreens) {
        if (screen.holdsMachine && screen.holdsMachine()) return true;
    }
    return false;
}

// The pass's input through the screens, top first, each told whether the
// machine stands still as the screens above it left it.
void StepScreens(bool inactive)
{
    for (size_t i = std::size(kScreens); i-- > 0;) {
        const Screen& screen = kScreens[i];
        if (!screen.step) continue;
        const bool still = (inactive || MachineHeld()) && gameWork.gamePhase == kGamePhasePlaying;
        const ScreenStep step = screen.step(still);
        if (step.restart) {
            RestartMachineRecorded();
            ForgetSceneMotion();
        }
        if (step.holdKeys) HoldPlayerKeysUntilReleased();
        if (step.took) return;
    }
}

// The frame loop, until a way out: F12, the replay's or the demonstration's
// end, Escape held or the window closed (Run gives the run's exit status).
//
// Each pass is one rule frame: the pass's input goes through the screens,
// the rules step once (StepPass), then the frame is shown (ShowPass) in as
// many display frames as the display's refresh allows (smooth motion), each
// drawn between this rule frame and the one before it, the last exactly this
// one at the period's end as a single drawing would be, the screens over
// each. While the machine stands still only that last one is drawn.
class FrameLoop : private PeriodSteps {
public:
    FrameLoop(const RunOptions& options, bool showGuideAtStart, int smoothFrames)
        : options_(options), showGuideAtStart_(showGuideAtStart), demo_(options.demoSeconds > 0),
          autosave_(!demo_ && options.replayFile.empty()), pacer_(smoothFrames, GetNowMilliseconds()),
          touch_(IsPointerTouch())
    {
    }

    int Run()
    {
        while (PumpMessages() == 0 && ClearScreen() == 0) {
            const Pass pass = StepPass();
            if (pass == Pass::Escape) break;
            if (pass == Pass::Ends || !ShowPass()) return status_;
        }
        return End(EndRun(options_, shown_));   // Escape held, or the window closed
    }

private:
    enum class Pass { GoesOn, Escape, Ends };

    // The run's end with `status`, and the closing line of its rates.
    int End(int status)
    {
        OfferSaveToPage(false);
        const double seconds = ruleFrames_ > 0 ? ElapsedMilliseconds(playStart_) / 1000.0 : 0.0;
        WriteLogFormat("表示フレーム %lld、ルールフレーム %lld (表示 %.1f FPS、ルール %.1f FPS)", static_cast<long long>(displayFrames_),
                       static_cast<long long>(ruleFrames_), seconds > 0 ? displayFrames_ / seconds : 0.0,
                       seconds > 0 ? ruleFrames_ / seconds : 0.0);
        status_ = status;
        return status;
    }
    Pass Ends(int status)
    {
        End(status);
        return Pass::Ends;
    }

    // The pass's input through the screens and, unless the machine stands
    // still (paused, the guide open or the window behind others: the rules
    // see no frame, the picture stays with the notice on it), the rule frame;
    // the loading pass in its place before play.
    Pass StepPass()
    {
        TakeInputSnapshot();
        inactive_ = !IsWindowActive();
        StepScreens(inactive_);
        paused_ = (MachineHeld() || inactive_) && gameWork.gamePhase == kGamePhasePlaying;
        if (WasSaveAndQuitAsked()) return Ends(EndRun(options_, shown_));
        if (!paused_) {
            SetChuteOnScreen(GetChuteOnScreen());
            if (TakeFrameInput().escape) return Pass::Escape;
            if (IsKeyPressed(kKeyF12) || IsReplayOver()) return Ends(EndRun(options_, shown_));
        }
        playing_ = gameWork.gamePhase == kGamePhasePlaying;
        if (playing_ && !paused_) {
            StepPlayingFrame();
            StepAndKeepScene();
            ruleFrames_ += 1;
            if (ruleFrames_ % 20 == 0) touch_ = IsPointerTouch();   // a page learns it at the first touch
        } else if (!playing_ && !StartPlay()) {
            std::fprintf(stderr, "vaduvadoz: the machine cannot be drawn without them: the game does not start\n");
            status_ = -1;   // nothing was played: the save stays as it was
            return Pass::Ends;
        }
        if (!paused_) {
            EndPlayingFrame();
            EndJournalFrame();
        }
        if (playing_ && !paused_) ObserveRuleFrame();
        // The player's own game is saved every minute of play as well, so that
        // a crash, a kill or a power cut loses at most that minute.
        if (autosave_ && playing_ && !autosaving_) OfferSaveToPage(true);
        autosaving_ = autosave_ && playing_;
        if (autosaving_ && !paused_ && ruleFrames_ % kAutosaveRuleFrames == 0) AutosaveGameState();
        return Pass::GoesOn;
    }

    // The loading pass: the assets, then play from its first frame.
    bool StartPlay()
    {
        if (!LoadingPass()) return false;
        ForgetSceneMotion();
        ResetHints();
        if (showGuideAtStart_) OpenGuide();
        demoStart_ = playStart_ = GetNowMilliseconds();
        return true;
    }

    // This period's display frames; false when the run ended (the
    // demonstration's time is over: its last frame is kept and shown).
    bool ShowPass()
    {
        const double ruleFigure = frameRate_.Figure(pacer_.PeriodStart());
        displayRate_.RuleFrame();
        view_ = ScreenView{paused_, inactive_, touch_, displayRate_.Figure(ruleFigure)};
        demoOver_ = demo_ && !paused_ && ElapsedMilliseconds(demoStart_) >= options_.demoSeconds * 1000;
        const int frames = pacer_.Frames(playing_ && !paused_);
        PlayPeriod(pacer_, demoOver_ ? frames : 1, frames, *this);
        return !demoOver_;
    }

    // The period's steps on the screen and the system clock.
    int32_t PeriodClock() override { return GetNowMilliseconds(); }
    // Sleeps to about a millisecond before the time, then reads the clock for the rest.
    void PeriodWait(int32_t since, int32_t ms) override { ::WaitUntil(since, ms); }
    bool PeriodDraw(int k, int frames) override
    {
        if (k > 1 && ClearScreen() != 0) return false;
        if (playing_) DrawSceneBetween(static_cast<float>(k) / frames);
        for (const Screen& screen : kScreens) {
            if (playing_ || !screen.withScene) screen.draw(view_);
        }
        if (!demoOver_) return true;
        shown_.Keep();
        End(EndRun(options_, shown_));
        return false;
    }
    void PeriodSubmit() override { SubmitDrawing(); }   // the driver draws the frame while the loop waits
    void PeriodPresent() override
    {
        // --screenshot: each frame is copied before it is shown, so that every
        // way out writes the last frame the player saw.
        if (!options_.screenshotFile.empty()) shown_.Keep();
        PresentFrame();
        displayRate_.Shown();
        displayFrames_ += 1;
    }

    const RunOptions& options_;
    const bool showGuideAtStart_;
    const bool demo_;
    const bool autosave_;              // the player's own game: saved every minute of play
    FramePacer pacer_;
    bool touch_;
    ShownFrame shown_;
    FrameRateSample frameRate_;
    DisplayRateSample displayRate_;
    int64_t ruleFrames_ = 0, displayFrames_ = 0;
    // The closing line's rates are counted over the whole time played, from
    // the first playing frame (the corner's figure is a short sample's); the
    // demonstration's seconds too.
    int32_t playStart_ = 0, demoStart_ = 0;
    bool autosaving_ = false;
    bool inactive_ = false, paused_ = false, playing_ = false;   // this pass's
    ScreenView view_{};
    bool demoOver_ = false;                                      // this pass's last frame ends the demonstration
    int status_ = 0;
};

int PlayFrames(const RunOptions& options, bool showGuideAtStart)
{
    const int refreshRate = GetDisplayRefreshRate();
    const int smoothFrames = GetPlayerSettings().smooth ? DisplayFramesPerRuleFrame(refreshRate) : 1;
    WriteLogFormat("表示のリフレッシュレート %d Hz: ルールフレームごとに %d 回描画", refreshRate, smoothFrames);
    FrameLoop loop(options, showGuideAtStart, smoothFrames);
    return loop.Run();
}

}  // namespace

int RunGame(const RunOptions& given)
{
    RunOptions options = given;
    ChooseFolders(options);
    std::string error;
    if (const int refused = CheckRunFiles(options, error); refused != 0) {
        std::fprintf(stderr, "vaduvadoz: %s\n", TerminalText(error).c_str());
        return refused;
    }
    // One copy at a time, checked before anything is written: a second copy
    // would open the first one's journal, save and settings.
    SetWindowTitle(kWindowTitle);
    if (!ClaimSingleInstance()) {
        std::fprintf(stderr, "vaduvadoz: another copy of the game is running: this one does not start\n");
        return -1;
    }
    if (!PrepareRun(options, error)) {
        std::fprintf(stderr, "vaduvadoz: %s\n", TerminalText(error).c_str());
        ReleaseSingleInstance();
        return 1;
    }
    const bool newGame = IsNewGame();
    SetUpEngine(options);
    if (InitializeEngine() == -1) {
        ReleaseSingleInstance();
        return -1;
    }
    if (const std::string damage = TakeSaveDamageNote(); !damage.empty()) WriteLog((damage + "\n").c_str());
    if (SelectDrawTarget(kDrawTargetBack) != 0) return -1;
    const bool demo = options.demoSeconds > 0 && options.replayFile.empty();
    SetPlayerKeySource(demo ? DemoKeys : PlayerKeys);
    PrepareAssetLoading();
    gameWork.gamePhase = kGamePhaseLoading;
    // The guide opens by itself on the first start of a new game played by
    // the player (not a demonstration, a replay or a screenshot run).
    const bool ownGame = options.demoSeconds <= 0 && options.replayFile.empty() && options.screenshotFile.empty();
    const int status = PlayFrames(options, ownGame && newGame && GetPlayerSettings().hints);
    ShutdownEngine();
    SetRuleShow(nullptr);   // the effects are gone with the engine
    return status;
}
