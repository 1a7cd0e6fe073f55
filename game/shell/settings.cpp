// settings.cpp - settings.ini: one table of entries, read through the
// platform's INI reader (inih on Linux).
#include "game/shell/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/file/ini_reader.h"
#include "engine/file/whole_file.h"
#include "game/show/language.h"

namespace {

// One entry of the file: a whole number in [low, high], a yes/no, or one of
// a list of words (stored as its place in the list).
struct SettingEntry {
    const char* section;
    const char* name;
    int low, high;
    const char* const* words;   // null: a number (or yes/no when low = 0 and high = 1)
    int (*get)(const PlayerSettings&);
    void (*set)(PlayerSettings&, int);
};

// A word's place in the list is the value stored, so the order must follow the enumerators of
// Antialiasing (auto 0, on 1, off 2). The closing null ends ReadWord's search.
constexpr const char* kAntialiasingWords[] = {"auto", "on", "off", nullptr};
constexpr const char* kResolutionWords[] = {"auto", "window", "screen", nullptr};
constexpr const char* kFullScreenWords[] = {"record", "no", "yes", nullptr};   // -1, 0, 1 as 0, 1, 2
// "auto" and the languages built: -1, 0, 1, ... as 0, 1, 2, ...
const char* const* LanguageWords()
{
    // Built on the first call and kept for the whole run, so the pointer that the table of entries
    // stores stays valid.
    static const std::vector<const char*> words = [] {
        std::vector<const char*> w{"auto"};
        for (int i = 0; i < LanguageCount(); ++i) w.push_back(LanguageName(static_cast<Language>(i)));
        w.push_back(nullptr);
        return w;
    }();
    return words.data();
}

// Expands to two table fields, the getter and the setter, hence the comma between the lambdas.
// They capture nothing, which lets them turn into the plain function pointers of SettingEntry.
#define SETTING_INT(member)                                                  \
    [](const PlayerSettings& s) { return static_cast<int>(s.member); },      \
    [](PlayerSettings& s, int v) { s.member = v; }
#define SETTING_BOOL(member)                                                 \
    [](const PlayerSettings& s) { return s.member ? 1 : 0; },                \
    [](PlayerSettings& s, int v) { s.member = v != 0; }

// FormatSettings writes the rows in this order and starts a heading whenever the section changes,
// so the rows of one section must stay together. Members that begin at -1 are shifted by one to
// serve as a place in their word list: language -1 becomes 0, "auto", and language 1 becomes 2.
// The high end must be the last word's place, which for the languages is LanguageCount(), as
// "auto" comes before them.
const SettingEntry kSettingEntries[] = {
    {"general", "language", 0, LanguageCount(), LanguageWords(),
     [](const PlayerSettings& s) { return s.language + 1; }, [](PlayerSettings& s, int v) { s.language = v - 1; }},
    {"window", "x", -kLargestWindowSide, kLargestWindowSide, nullptr, SETTING_INT(windowX)},
    {"window", "y", -kLargestWindowSide, kLargestWindowSide, nullptr, SETTING_INT(windowY)},
    {"window", "width", 0, kLargestWindowSide, nullptr, SETTING_INT(windowWidth)},
    {"window", "height", 0, kLargestWindowSide, nullptr, SETTING_INT(windowHeight)},
    {"window", "fullscreen", 0, 2, kFullScreenWords,
     [](const PlayerSettings& s) { return s.fullScreen + 1; }, [](PlayerSettings& s, int v) { s.fullScreen = v - 1; }},
    {"display", "antialiasing", 0, 2, kAntialiasingWords,
     [](const PlayerSettings& s) { return static_cast<int>(s.antialiasing); },
     [](PlayerSettings& s, int v) { s.antialiasing = static_cast<Antialiasing>(v); }},
    {"display", "resolution", 0, 2, kResolutionWords,
     [](const PlayerSettings& s) { return static_cast<int>(s.resolution); },
     [](PlayerSettings& s, int v) { s.resolution = static_cast<Resolution>(v); }},
    {"display", "smooth", 0, 1, nullptr, SETTING_BOOL(smooth)},
    {"display", "hints", 0, 1, nullptr, SETTING_BOOL(hints)},
    {"display", "fps", 0, 1, nullptr, SETTING_BOOL(showFps)},
    {"sound", "master", 0, 100, nullptr, SETTING_INT(masterVolume)},
    {"sound", "music", 0, 100, nullptr, SETTING_INT(musicVolume)},
    {"sound", "effects", 0, 100, nullptr, SETTING_INT(effectsVolume)},
    {"sound", "mute", 0, 1, nullptr, SETTING_BOOL(mute)},
    {"gamepad", "rumble", 0, 1, nullptr, SETTING_BOOL(rumble)},
};

#undef SETTING_INT
#undef SETTING_BOOL

// The range alone tells a yes/no from a number, so an entry for a plain number from 0 to 1 would
// be read and written as yes or no.
bool IsYesNo(const SettingEntry& e)
{
    return !e.words && e.low == 0 && e.high == 1;
}

// The value of a word entry or a yes/no; false when it is none of its words.
bool ReadWord(const SettingEntry& e, const char* value, int& out)
{
    // On failure `out` is left at -1 here, so the caller must look at the result first. An entry
    // that is not a yes/no must have a word list, since the loop below reads it without a check.
    if (IsYesNo(e)) {
        out = ReadYesNo(value);
        return out >= 0;
    }
    for (int i = 0; e.words[i]; ++i) {
        if (std::strcmp(value, e.words[i]) == 0) return out = i, true;
    }
    return false;
}

}  // namespace

// The match is exact and minds the case: "Yes" gives -1.
int ReadYesNo(const char* value)
{
    for (const char* yes : {"1", "yes", "on", "true"}) {
        if (std::strcmp(value, yes) == 0) return 1;
    }
    for (const char* no : {"0", "no", "off", "false"}) {
        if (std::strcmp(value, no) == 0) return 0;
    }
    return -1;
}

namespace {

// What OnEntry is handed through its user pointer. The settings begin as the defaults, so an entry
// that is ignored keeps its default; the complaints belong to the caller of ParseSettings.
struct ParseRun {
    PlayerSettings settings;
    std::vector<std::string>* complaints;
};

// Called back by ParseIni with one entry at a time. It finds the entry's row, turns the text into
// a whole number by the row's kind, and stores it through the row's setter; each early return
// leaves the settings untouched.
void OnEntry(void* user, const char* section, const char* name, const char* value)
{
    ParseRun& run = *static_cast<ParseRun*>(user);
    const std::string where = std::string("[") + section + "] " + name;
    const SettingEntry* entry = nullptr;
    for (const SettingEntry& e : kSettingEntries) {
        if (std::strcmp(e.section, section) == 0 && std::strcmp(e.name, name) == 0) entry = &e;
    }
    if (!entry) {
        run.complaints->push_back(where + ": unknown, ignored");
        return;
    }
    int v = 0;
    if (entry->words || IsYesNo(*entry)) {
        if (!ReadWord(*entry, value, v)) {
            run.complaints->push_back(where + ": '" + value + "' is not a value it takes, ignored");
            return;
        }
    } else {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // make a good number fail the test below.
        errno = 0;
        const long number = std::strtol(value, &end, 10);
        // Three ways to fail: no digits at all ("loud"), something left after the number ("80%"),
        // or a number too large for a long.
        if (end == value || *end || errno == ERANGE) {
            run.complaints->push_back(where + ": '" + value + "' is not a whole number, ignored");
            return;
        }
        // Clamped while still a long, so that the cast to int below cannot change the value. A
        // master volume of 250 is reported and stored as 100.
        const long clamped = std::clamp<long>(number, entry->low, entry->high);
        if (clamped != number) {
            run.complaints->push_back(where + ": " + value + " is out of range, " + std::to_string(clamped) + " taken");
        }
        v = static_cast<int>(clamped);
    }
    // If a name comes twice, the later good value replaces the earlier one.
    entry->set(run.settings, v);
}

}  // namespace

PlayerSettings ParseSettings(const std::string& text, std::vector<std::string>& complaints)
{
    ParseRun run{PlayerSettings{}, &complaints};
    const int firstBadLine = ParseIni(text, OnEntry, &run);
    if (firstBadLine > 0) {
        complaints.push_back("line " + std::to_string(firstBadLine) + " cannot be read, ignored");
    }
    PlayerSettings& s = run.settings;
    // A window too small to be played in is no remembered size.
    if (s.windowWidth < kSmallestWindowSide || s.windowHeight < kSmallestWindowSide) {
        // Both sides go to 0 together, as width 0 means never placed: a remembered 800 x 100
        // becomes 0 x 0. The place is kept as read, and no complaint is made.
        s.windowWidth = s.windowHeight = 0;
    }
    return s;
}

// Writes every entry, defaults included, in a form that ParseSettings reads back.
std::string FormatSettings(const PlayerSettings& settings)
{
    std::string text = "# vaduvadoz settings; the command line's options win over these for their run\n";
    const char* section = "";
    for (const SettingEntry& e : kSettingEntries) {
        if (std::strcmp(section, e.section) != 0) {
            section = e.section;
            text += std::string("\n[") + section + "]\n";
        }
        const int v = e.get(settings);
        text += std::string(e.name) + " = ";
        if (e.words) {
            // The clamp keeps the index inside the list: a fullScreen of 5 comes from the getter
            // as 6 and is written as place 2, "yes". Numbers are written as they stand and are
            // clamped at the next reading.
            text += e.words[std::clamp(v, 0, e.high)];
        } else if (IsYesNo(e)) {
            text += v ? "yes" : "no";
        } else {
            text += std::to_string(v);
        }
        text += "\n";
    }
    return text;
}

PlayerSettings LoadSettingsFile(const GamePath& path)
{
    std::string text(64 * 1024, '\0');   // far more than the file ever holds
    const int64_t size = ReadWholeFile(path, text.data(), static_cast<int64_t>(text.size()));
    if (size < 0) return PlayerSettings{};
    // Cut to the bytes read, or the parser would be given the zeros that fill the rest of the
    // buffer.
    text.resize(static_cast<size_t>(size));
    std::vector<std::string> complaints;
    const PlayerSettings settings = ParseSettings(text, complaints);
    for (const std::string& complaint : complaints) {
        std::fprintf(stderr, "vaduvadoz: %s: %s\n", PathForMessages(path).c_str(), TerminalText(complaint).c_str());
    }
    return settings;
}

bool SaveSettingsFile(const GamePath& path, const PlayerSettings& settings)
{
    const std::string text = FormatSettings(settings);
    if (ReplaceWholeFile(path, text.data(), static_cast<int64_t>(text.size()))) return true;
    std::fprintf(stderr, "vaduvadoz: could not save %s: %s\n", PathForMessages(path).c_str(), std::strerror(errno));
    return false;
}
