// controls.cpp - the player's settings keys, pause and the notice.
#include "game/shell/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/app/window.h"
#include "engine/core/time_random.h"
#include "engine/graphics/draw2d.h"
#include "engine/input/devices.h"
#include "engine/sound/sound.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/rules/game_state.h"
#include "game/rules/slot.h"
#include "game/show/language.h"
#include "game/show/overlay.h"

namespace {

// Windows virtual keys of the settings keys.
enum SettingsKey : int {
    kVkPause = 0x13,
    // The virtual key of a letter is its capital's character code, which DropKey relies on as
    // well.
    kVkM = 'M',
    kVkP = 'P',
    kVkKeypadPlus = 0x6B,
    kVkKeypadMinus = 0x6D,
    kVkF11 = 0x7A,
    kVkPlus = 0xBB,    // the key with = and +
    kVkMinus = 0xBD,
};

constexpr int kLevelStep = 10;
constexpr int32_t kNoticeMilliseconds = 2000;

// Everything the controls remember between frames, in the one g_controls. StartControls replaces
// it whole, so a new field needs a default that suits a fresh start.
struct ControlsState {
    PlayerSettings settings;
    PlayerSettings saved;          // as last written
    bool unsaved = false;          // the file does not hold `settings` yet: given so, or its last write failed
    GamePath path;
    bool holdKeys = false;         // HoldPlayerKeysUntilReleased until all is up
    bool paused = false;
    bool noticeShown = false;
    int32_t noticeStart = 0;
    bool leftHeld = false;         // the left button went down over the picture and is held
    // Has a meaning only while leftHeld is true; aHeldSince follows aHeld in the same way.
    int32_t leftHeldSince = 0;
    bool aHeld = false;            // the controller's A
    int32_t aHeldSince = 0;
    bool quitAsked = false;
    ChuteOnScreen chute;           // where the last frame drawn showed the chute
    // -1 until the first StepControls, which then has no earlier state to compare with.
    int slotStateBefore = -1;
};

ControlsState g_controls;

// Hands over all levels together, with mute beside them, so muting leaves the chosen volumes
// intact. Has to follow every change of a level or of mute.
void ApplySoundLevels()
{
    const PlayerSettings& s = g_controls.settings;
    SetPlayerSoundLevels(PlayerSoundLevels{s.masterVolume, s.musicVolume, s.effectsVolume, s.mute});
}

// Restarts the time as well, so repeated key presses keep the notice up.
void ShowNotice()
{
    g_controls.noticeShown = true;
    g_controls.noticeStart = GetNowMilliseconds();
}

// The virtual key of a drop from a rail: one medal (Z, X) or a stream (A, S).
int DropKey(bool rightRail, bool stream)
{
    return stream ? (rightRail ? 'S' : 'A') : (rightRail ? 'X' : 'Z');
}

}  // namespace

// Translates the pointer into the keys the game already reads. It only sets keys and clears none,
// so the keyboard's own presses stay. It uses nothing but its arguments.
void AddPointerKeys(const PointerKeysInput& in, uint8_t keys[256])
{
    // An arrow key already down takes the aim away from the pointer, which would otherwise pull
    // against it.
    const bool keyAim = (keys[kVkLeft] | keys[kVkRight]) & kVirtualKeyDown;
    const float span = in.chuteRightX - in.chuteLeftX;
    // The span is the divisor below. PlayerKeys passes 0 for both edges while the chute's place is
    // unknown, which turns pointer aiming off here.
    if (in.inside && !keyAim && std::abs(span) > 1.0f) {
        // Maps the chute's travel on screen to aims of -90 to 90. With edges 200 and 800, x = 650
        // gives -90 + 180 * 450 / 600 = 45; an aim of 40 is below 42.5, so the right key is set.
        const double target = std::clamp(-90.0 + 180.0 * (in.x - in.chuteLeftX) / span, -90.0, 90.0);
        // Half an aim step either way is there: the chute never hunts.
        if (target < in.aim - 2.5) keys[kVkLeft] = kVirtualKeyDown;
        if (target > in.aim + 2.5) keys[kVkRight] = kVirtualKeyDown;
    }
    // A negative time means the button is not held. The sign of the aim picks the rail, with 0
    // counting as right, and the length of the hold turns single medals into a stream.
    if (in.leftHeldMilliseconds >= 0) {
        const bool right = in.aim >= 0;
        const bool stream = in.leftHeldMilliseconds >= kStreamAfterMilliseconds;
        keys[DropKey(right, stream)] = kVirtualKeyDown;
    }
    if (in.buttons & (kPointerButtonRight | kPointerButtonMiddle)) keys[kVkSpace] = kVirtualKeyDown;
}

// The controller's counterpart of AddPointerKeys, likewise only setting keys. The stick counts as
// an arrow key beyond half its travel.
void AddGamepadKeys(const GamepadKeysInput& in, uint8_t keys[256])
{
    auto held = [&](int button) { return (in.buttons >> button) & 1u; };
    if (in.leftX < -0.5f || held(kPadButtonDpadLeft)) keys[kVkLeft] = kVirtualKeyDown;
    if (in.leftX > 0.5f || held(kPadButtonDpadRight)) keys[kVkRight] = kVirtualKeyDown;
    if (in.aHeldMilliseconds >= 0) {
        const bool right = in.aim >= 0;
        const bool stream = in.aHeldMilliseconds >= kStreamAfterMilliseconds;
        keys[DropKey(right, stream)] = kVirtualKeyDown;
    }
    // X and B name their rail directly, whatever the aim, and never turn into a stream as A does.
    if (held(kPadButtonX)) keys[kVkZ] = kVirtualKeyDown;
    if (held(kPadButtonB)) keys[kVkX] = kVirtualKeyDown;
    if (held(kPadButtonY)) keys[kVkSpace] = kVirtualKeyDown;
}

void HoldPlayerKeysUntilReleased()
{
    g_controls.holdKeys = true;
}

void SetChuteOnScreen(const ChuteOnScreen& chute)
{
    g_controls.chute = chute;
}

// Builds the table in layers: keyboard, then pointer, then controller. The order matters, since
// AddPointerKeys looks for arrow keys already set. The keys go into the caller's copy, so
// StepControls, reading the snapshot, does not see the added ones.
void PlayerKeys(uint8_t keys[256])
{
    const InputSnapshot& input = GetInputSnapshot();
    std::copy(input.keys, input.keys + kKeyCount, keys);
    const PointerState& pointer = input.pointer;
    ControlsState& c = g_controls;
    const GamepadState& pad = input.pad;
    // While anything is still down the game gets an empty table, so the press that ended another
    // screen does not drop a medal here.
    if (c.holdKeys) {
        bool down = pointer.buttons != 0 || pad.buttons != 0;
        for (int vk = 1; vk < kKeyCount && !down; ++vk) down = keys[vk] & kVirtualKeyDown;
        if (down) {
            std::fill(keys, keys + kKeyCount, uint8_t{0});
            c.leftHeld = c.aHeld = false;
            return;
        }
        c.holdKeys = false;
    }
    const bool left = pointer.buttons & kPointerButtonLeft;
    if (left && !c.leftHeld && pointer.inside) {   // a click on a bar or outside drops nothing
        c.leftHeld = true;
        c.leftHeldSince = GetNowMilliseconds();
    }
    // Only releasing the button ends the hold; dragging the pointer off the picture does not.
    if (!left) c.leftHeld = false;
    const bool chuteKnown = c.chute.known;
    PointerKeysInput in{pointer.inside, pointer.x, pointer.buttons, c.leftHeld ? ElapsedMilliseconds(c.leftHeldSince) : -1,
                        gameState.aimOffset, chuteKnown ? c.chute.leftX : 0, chuteKnown ? c.chute.rightX : 0};
    AddPointerKeys(in, keys);

    const bool a = (pad.buttons >> kPadButtonA) & 1u;
    // Has to come before aHeld is overwritten: the old value is what tells a new press from a held
    // one.
    if (a && !c.aHeld) c.aHeldSince = GetNowMilliseconds();
    c.aHeld = a;
    AddGamepadKeys(GamepadKeysInput{pad.buttons, pad.leftX, a ? ElapsedMilliseconds(c.aHeldSince) : -1, gameState.aimOffset},
                   keys);
}

int SteppedLevel(int level, int step)
{
    // Stops at the ends: 95 + 10 gives 100, and 5 - 10 gives 0.
    return std::clamp(level + step, 0, 100);
}

// Writes no file. With unsaved set, the next SaveControlsSettings writes even if no setting has
// changed.
void StartControls(const PlayerSettings& settings, const GamePath& settingsPath, bool unsaved)
{
    g_controls = ControlsState{};
    g_controls.settings = settings;
    g_controls.saved = settings;
    g_controls.unsaved = unsaved;
    g_controls.path = settingsPath;
    ApplySoundLevels();
}

const PlayerSettings& GetPlayerSettings()
{
    return g_controls.settings;
}

// Takes the window's present place into the settings first, so a moved window counts as a change.
// True also when there is no path or nothing to write. After a failed write unsaved stays set, and
// the next call tries again.
bool SaveControlsSettings()
{
    PlayerSettings& s = g_controls.settings;
    WindowPlacement placement{};
    if (GetWindowPlacement(placement)) {
        s.windowX = placement.x;
        s.windowY = placement.y;
        s.windowWidth = placement.width;
        s.windowHeight = placement.height;
    }
    if (g_controls.path.empty() || (s == g_controls.saved && !g_controls.unsaved)) return true;
    g_controls.unsaved = !SaveSettingsFile(g_controls.path, s);
    if (!g_controls.unsaved) g_controls.saved = s;
    return !g_controls.unsaved;
}

// Meant for one call per input snapshot: a second call on the same presses would switch mute or
// pause back.
void StepControls()
{
    const InputSnapshot& presses = GetInputSnapshot();
    auto pressed = [&](int vk) { return presses.keyPressed[vk]; };
    const bool alt = presses.Held(kVkLeftAlt) || presses.Held(kVkRightAlt);
    PlayerSettings& s = g_controls.settings;
    bool levelsChanged = false;
    if (pressed(kVkM)) {
        s.mute = !s.mute;
        levelsChanged = true;
    }
    // Plus and minus together cancel to 0, which changes nothing and shows no notice. Both plus
    // keys together still make one step.
    const int step = (pressed(kVkPlus) || pressed(kVkKeypadPlus) ? kLevelStep : 0) -
                     (pressed(kVkMinus) || pressed(kVkKeypadMinus) ? kLevelStep : 0);
    if (step != 0) {
        s.masterVolume = SteppedLevel(s.masterVolume, step);
        s.mute = false;   // a level chosen is a level heard
        levelsChanged = true;
    }
    if (levelsChanged) {
        ApplySoundLevels();
        ShowNotice();
        SaveControlsSettings();
    }
    if (pressed(kVkF11) || (alt && pressed(kVkReturn))) {
        // Read before the change, because the same value then decides both the new mode and the
        // setting that is saved.
        const bool fullScreen = IsWindowModeOn();   // switching to full screen
        ChangeWindowMode(fullScreen ? 0 : 1);
        s.fullScreen = fullScreen ? 1 : 0;
        SaveControlsSettings();
    }
    const GamepadState& pad = presses.pad;
    const bool startPressed = (presses.padPressed >> kPadButtonStart) & 1u;
    const bool backHeld = (pad.buttons >> kPadButtonBack) & 1u;
    // Worked out anew on each step, so a request lasts until the next one. It uses the pause state
    // from before the line below: F12 counts only if the game was already paused.
    g_controls.quitAsked = (startPressed && backHeld) || (g_controls.paused && pressed(kVkF12));
    // Start with Back held is the request to quit, so it must not switch the pause as well.
    if (pressed(kVkP) || pressed(kVkPause) || (startPressed && !backHeld)) g_controls.paused = !g_controls.paused;
    // A short buzz when jackpot mode begins, when the jackpot is paid and
    // when the fever game starts.
    const int slot = gameState.slotState;
    // The test for an earlier state keeps a game that starts in one of these states from buzzing
    // at once.
    if (slot != g_controls.slotStateBefore && g_controls.slotStateBefore >= 0 && s.rumble &&
        (slot == kSlotCameraToRoulette || slot == kSlotJackpotPayout || slot == kSlotFever)) {
        RumbleGamepad(slot == kSlotFever ? 0.5f : 1.0f, 300);
    }
    // Stored with rumble off too, so switching it on in the middle of a state causes no late buzz.
    g_controls.slotStateBefore = slot;
}

bool IsGamePaused()
{
    return g_controls.paused;
}

bool WasSaveAndQuitAsked()
{
    return g_controls.quitAsked;
}

namespace {

// A notice at the place its Japanese is drawn: in another language the
// translation keeps the Japanese text's centre (in Japanese, x itself).
void DrawNotice(int x, int y, const char* japanese, ColorValue colour, ColorValue edge)
{
    const char* text = Tr(japanese);
    // Compares pointers, not texts: getting the same pointer back means there is no translation to
    // centre. Widths of 200 and 260 move x by -30.
    if (text != japanese) x += (TextWidth(japanese) - TextWidth(text)) / 2;
    DrawTextAt(x, y, text, colour, edge);
}

}  // namespace

void DrawControlsNotice()
{
    SetDefaultFontSize(35);
    if (g_controls.paused) {
        DrawNotice(392, 300, N_("一時停止中"), MakeColor(255, 255, 255), MakeColor(0, 0, 0));
        SetDefaultFontSize(20);
        DrawNotice(382, 350, N_("P キーで再開します"), MakeColor(255, 255, 255), MakeColor(0, 0, 0));
    }
    // The notice runs out here, while drawing, and not in StepControls.
    if (g_controls.noticeShown && ElapsedMilliseconds(g_controls.noticeStart) >= kNoticeMilliseconds) {
        g_controls.noticeShown = false;
    }
    if (g_controls.noticeShown) {
        const PlayerSettings& s = g_controls.settings;
        SetDefaultFontSize(30);
        if (s.mute) {
            DrawNotice(412, 500, N_("消音中 (M)"), MakeColor(255, 255, 0), MakeColor(0, 0, 0));
        } else {
            // Ten marks and the closing zero, which the initializer supplies. A volume of 75 gives
            // seven bars and three dots.
            char bar[11] = {};
            for (int i = 0; i < 10; ++i) bar[i] = i < s.masterVolume / 10 ? '|' : '.';
            DrawTextFormat(352, 500, MakeColor(255, 255, 0), Tr("音量 %3d [%s]"), s.masterVolume, bar);
        }
    }
    // Puts back the size that the scene's drawing also returns to after its own larger texts.
    SetDefaultFontSize(15);
}
