// settings.h - the player's settings that the save record has no room for:
// the window's place and size, full screen chosen by the keys, anti-aliasing,
// smooth motion, the player's aids and the frame-rate figure, the sound
// levels and mute, the gamepad's rumble.
//
// They live in "settings.ini" beside the save, read with the platform's INI
// reader (inih, on every system). A line that
// cannot be read, an unknown name or a value that is not a number is
// reported and ignored; a value out of its range is clamped and reported.
// The file is written beside its place and renamed over the old one.
#pragma once

#include <string>
#include <vector>

#include "engine/core/paths.h"

enum class Antialiasing : int { Automatic = 0, On = 1, Off = 2 };
// The pixels the picture is drawn at: automatic (the window's, at most the
// screen's own on a software renderer), always the window's, or the screen's
// own 1024 x 768 scaled to the window (the original look).
enum class Resolution : int { Automatic = 0, Window = 1, Screen = 2 };

struct PlayerSettings {
    // The window's outer place and client size when it was last a window;
    // width 0: never placed (the start-up size, centred).
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    int fullScreen = -1;   // -1: as the save record says; 0 window, 1 full screen (Alt+Enter, F11)
    Antialiasing antialiasing = Antialiasing::Automatic;
    Resolution resolution = Resolution::Automatic;
    bool smooth = true;    // display frames drawn between the rule frames
    bool hints = true;     // labels, pop-ups, prompts and the first start's guide (game/show/hints.h)
    bool showFps = true;   // the frame-rate figure in the corner
    int masterVolume = 100;
    int musicVolume = 100;
    int effectsVolume = 100;
    bool mute = false;
    bool rumble = true;
    int language = -1;     // -1 the system's; 0 Japanese, 1 English (game/show/language.h)

    bool operator==(const PlayerSettings&) const = default;
};

constexpr const char* kSettingsFileName = "settings.ini";
constexpr int kSmallestWindowSide = 160;
constexpr int kLargestWindowSide = 16384;

// The settings in text; each line the reader reports is added to `complaints`.
// A yes/no as the settings file and the environment write it: 1 for "1",
// "yes", "on", "true"; 0 for "0", "no", "off", "false"; -1 for anything else.
int ReadYesNo(const char* value);
PlayerSettings ParseSettings(const std::string& text, std::vector<std::string>& complaints);
std::string FormatSettings(const PlayerSettings& settings);

// The file beside the save (a Shift_JIS path); a missing file gives the
// defaults quietly. Complaints go to the terminal.
PlayerSettings LoadSettingsFile(const GamePath& path);
bool SaveSettingsFile(const GamePath& path, const PlayerSettings& settings);   // false and a message on failure
