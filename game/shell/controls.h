// controls.h - the player's controls outside the rules: the sound levels and
// mute, full screen, pause, and the notice that shows what was changed.
//
// They read the pass's input (engine/input/devices.h: TakeInputSnapshot),
// not the rules' key counters, which a replay feeds from its journal, and act
// on the player's settings (game/shell/settings.h), which are saved when they
// change.
#pragma once

#include <cstdint>
#include <string>

#include "game/shell/settings.h"
#include "game/show/scene.h"

// The settings of this run and where they are kept; an empty path keeps
// them in memory only (a demonstration or a replay changes nothing on disk).
// `unsaved`: the file does not hold them yet (the command line changed one).
void StartControls(const PlayerSettings& settings, const GamePath& settingsPath, bool unsaved = false);
const PlayerSettings& GetPlayerSettings();
// Writes the settings when they differ from the file's (the window's place
// read back first); false when they could not be written (said on the
// terminal), and then again at the next call until a write succeeds.
bool SaveControlsSettings();

// The player's next keys are held back from the rules until every key,
// pointer button and controller button is up: the press that closed the
// guide or started the machine again does nothing else.
void HoldPlayerKeysUntilReleased();

// The keys that change a setting: M mutes, - and + step the master level,
// Alt+Enter and F11 switch full screen, P and Pause pause. Once per pass,
// after TakeInputSnapshot.
void StepControls();
bool IsGamePaused();
// F12 while paused, or the controller's Back + Start: save and quit.
bool WasSaveAndQuitAsked();
void DrawControlsNotice();       // the paused notice, or the level for a moment after a change

// The rules' keys as the player gives them: the keyboard's, with the
// pointer's put in where the keyboard leaves them free. The chute follows the
// pointer over the picture (Left or Right until it is there); a left click
// drops a medal from the rail on the chute's side (Z or X), a held button
// streams them (A or S) after kStreamAfterMilliseconds; the right or middle
// button is Space. Held Left or Right keys win over the pointer's aim.
// The journal records what this gives, so a replay needs no pointer. From
// the pass's input, with the chute where the last frame drawn showed it.
void PlayerKeys(uint8_t keys[256]);
void SetChuteOnScreen(const ChuteOnScreen& chute);
constexpr int kStreamAfterMilliseconds = 400;
// The pointer's keys alone, for a pointer over the screen at x (or none),
// given the chute's aim and the screen x of the chute at the aim's two ends.
struct PointerKeysInput {
    bool inside;
    int x;
    unsigned buttons;            // kPointerButton* of engine/input/devices.h
    int32_t leftHeldMilliseconds;   // -1 when the left button is not held
    double aim;
    float chuteLeftX, chuteRightX;  // equal: the chute's place on the screen is not known
};
void AddPointerKeys(const PointerKeysInput& in, uint8_t keys[256]);
// The game controller's keys: the left stick and the D-pad aim (Left,
// Right); A drops from the chute's side and, held, streams (as the left
// button does); X drops from the left rail, B from the right (Z, X: the
// buttons' own sides); Y is Space. Start pauses, Back + Start saves and
// quits (StepControls).
struct GamepadKeysInput {
    unsigned buttons;               // 1 << PlatformPadButton
    float leftX;
    int32_t aHeldMilliseconds;      // -1 when A is not held
    double aim;
};
void AddGamepadKeys(const GamepadKeysInput& in, uint8_t keys[256]);

// The levels of a key step, clamped to 0..100.
int SteppedLevel(int level, int step);
