// devices.cpp - the keyboard, pointer and controller state the window's events set.
#include "engine/input/devices.h"

#include <cstring>

namespace {

// Window events change one shared device state, and readers turn it into per-frame answers. Each
// key and button is kept twice: as held now, and as pressed since the last read, so a press and
// release between two reads still shows as down. A read only sets a flag; ForgetReadKeyPresses
// drops the seen presses later, so several reads in one frame agree. TakeInputSnapshot reads
// everything at once and compares it with the previous snapshot to find what newly went down.
struct DeviceState {
    uint8_t virtualKeys[256] = {};
    uint8_t keysPressedSinceRead[256] = {};
    bool pointerInWindow = false;
    int pointerX = 0, pointerY = 0;   // in the window's units
    unsigned pointerButtons = 0;
    unsigned pointerPressedSinceRead = 0;
    unsigned padButtons = 0;
    unsigned padPressedSinceRead = 0;
    int padAxes[kPadAxisCount] = {};
    bool pressesRead = false;
    PointerPlaceMapper mapper = nullptr;
};

DeviceState g_devices;
InputSnapshot g_snapshot;   // the last pass's

// An unlisted button gives 0, which makes the caller's OR and AND-NOT leave the masks alone.
unsigned PointerBit(int button)
{
    return button == kPointerLeft ? kPointerButtonLeft
           : button == kPointerMiddle ? kPointerButtonMiddle
           : button == kPointerRight  ? kPointerButtonRight
                                      : 0;
}

}  // namespace

bool HandleInputEvent(const PlatformEvent& event)
{
    DeviceState& d = g_devices;
    switch (event.type) {
    case PlatformEventType::KeyDown:
    case PlatformEventType::KeyUp:
        if (event.virtualKey > 0 && event.virtualKey < 256) {
            const uint8_t down = event.type == PlatformEventType::KeyDown ? 0x80 : 0;
            d.virtualKeys[event.virtualKey] = down;
            // OR with the 0 of a key-up keeps the press: down then up before a read leaves
            // virtualKeys at 0 but this at 0x80.
            d.keysPressedSinceRead[event.virtualKey] |= down;
        }
        return true;
    case PlatformEventType::PointerMove:
    case PlatformEventType::PointerDown:
    case PlatformEventType::PointerUp: {
        d.pointerInWindow = true;
        d.pointerX = event.x;
        d.pointerY = event.y;
        const unsigned bit = event.type == PlatformEventType::PointerMove ? 0 : PointerBit(event.button);
        if (event.type == PlatformEventType::PointerDown) {
            d.pointerButtons |= bit;
            d.pointerPressedSinceRead |= bit;
        } else {
            // A move arrives here with bit 0, so it clears nothing.
            d.pointerButtons &= ~bit;
        }
        return true;
    }
    case PlatformEventType::PointerLeave:
        d.pointerInWindow = false;
        return true;
    case PlatformEventType::PadButtonDown:
    case PlatformEventType::PadButtonUp:
        if (event.button >= 0 && event.button < kPadButtonCount) {
            const unsigned bit = 1u << event.button;
            if (event.type == PlatformEventType::PadButtonDown) {
                d.padButtons |= bit;
                d.padPressedSinceRead |= bit;
            } else {
                d.padButtons &= ~bit;
            }
        }
        return true;
    case PlatformEventType::PadAxis:
        if (event.axis >= 0 && event.axis < kPadAxisCount) d.padAxes[event.axis] = event.value;
        return true;
    case PlatformEventType::PadRemoved:
        d.padButtons = d.padPressedSinceRead = 0;
        std::memset(d.padAxes, 0, sizeof d.padAxes);
        return true;
    default:
        return false;
    }
}

// Unread presses go too, so a tap from before the focus loss is not reported afterwards. The
// pointer's place and the stick axes stay as they were.
void ReleaseAllInput()
{
    DeviceState& d = g_devices;
    std::memset(d.virtualKeys, 0, sizeof d.virtualKeys);
    std::memset(d.keysPressedSinceRead, 0, sizeof d.keysPressedSinceRead);
    d.pointerButtons = d.pointerPressedSinceRead = 0;
    d.padButtons = d.padPressedSinceRead = 0;
}

void ResetInputDevices()
{
    // The mapper belongs to the window, not to the device state, so it is carried over the reset.
    const PointerPlaceMapper mapper = g_devices.mapper;
    g_devices = DeviceState{};
    g_devices.mapper = mapper;
    g_snapshot = InputSnapshot{};
}

void ForgetReadKeyPresses()
{
    DeviceState& d = g_devices;
    // Without a read since the last call the presses are kept, so a tap outlives passes that read
    // nothing. One flag covers keys, pointer and controller together.
    if (!d.pressesRead) return;
    std::memset(d.keysPressedSinceRead, 0, sizeof d.keysPressedSinceRead);
    d.pointerPressedSinceRead = 0;
    d.padPressedSinceRead = 0;
    d.pressesRead = false;
}

void GetVirtualKeyState(uint8_t vkState[256])
{
    DeviceState& d = g_devices;
    for (int vk = 0; vk < 256; ++vk) vkState[vk] = d.virtualKeys[vk] | d.keysPressedSinceRead[vk];
    d.pressesRead = true;
}

PointerState GetPointerState()
{
    DeviceState& d = g_devices;
    PointerState p{false, 0, 0, d.pointerButtons | d.pointerPressedSinceRead};
    // Without a mapper, or after the pointer left, the test stops before the mapping call and x
    // and y stay 0.
    p.inside = d.pointerInWindow && d.mapper && d.mapper(d.pointerX, d.pointerY, p.x, p.y);
    d.pressesRead = true;
    return p;
}

void SetPointerPlaceMapper(PointerPlaceMapper mapper)
{
    g_devices.mapper = mapper;
}

GamepadState GetGamepadState()
{
    DeviceState& d = g_devices;
    d.pressesRead = true;
    return GamepadState{PlatformHasGamepad(), d.padButtons | d.padPressedSinceRead,
                        static_cast<float>(d.padAxes[kPadAxisLeftX]) / 32767.0f,
                        static_cast<float>(d.padAxes[kPadAxisLeftY]) / 32767.0f};
}

bool RumbleGamepad(float strength, int milliseconds)
{
    return PlatformRumbleGamepad(strength, milliseconds);
}

// Call it once per pass: a second call would compare the state with itself and report no new
// presses. The returned reference is to shared storage that the next call overwrites.
const InputSnapshot& TakeInputSnapshot()
{
    InputSnapshot now;
    GetVirtualKeyState(now.keys);
    // Code 0 is skipped because HandleInputEvent never stores it.
    for (int vk = 1; vk < kKeyCount; ++vk) {
        now.keyPressed[vk] = (now.keys[vk] & kVirtualKeyDown) && !(g_snapshot.keys[vk] & kVirtualKeyDown);
        now.anyKey = now.anyKey || now.keyPressed[vk];
    }
    now.pointer = GetPointerState();
    // Buttons down now but not in the last snapshot: 3 now and 1 before gives 2, the right button
    // excluded and the middle one too.
    now.pointerPressed = now.pointer.buttons & ~g_snapshot.pointer.buttons;
    now.pad = GetGamepadState();
    now.padPressed = now.pad.buttons & ~g_snapshot.pad.buttons;
    // Replaced only after all comparisons, which need the previous pass's values.
    g_snapshot = now;
    return g_snapshot;
}

const InputSnapshot& GetInputSnapshot()
{
    return g_snapshot;
}
