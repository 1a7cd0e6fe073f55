// The game-controller path from SDL to the rules' keys: a virtual controller
// (SDL's virtual joystick, taken as a game controller) is plugged in while
// the window system runs; its stick and D-pad aim, A drops and streams, X and
// B drop from their rails, Y is Space, Start pauses, Back + Start asks to
// save and quit, and pulling it out releases everything.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "engine/app/window.h"
#include "engine/core/time_random.h"
#include "engine/input/devices.h"
#include "engine/input/virtual_keys.h"
#include "engine/platform/window/platform_window.h"
#include "game/shell/controls.h"
#include "game/rules/game_state.h"
#include "game/rules/slot.h"
#include "tests/game/key_letters.h"

namespace {

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(PlatformVideoStart(error)) << error;
        ResetWindowSettings();
        std::memset(&gameState, 0, sizeof gameState);
        StartControls(PlayerSettings{}, GamePath());
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test controller";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<GamepadTest*>(self)->rumbles_.push_back(std::max(low, high));
            return 0;
        };
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        Pump();
        ASSERT_TRUE(GetGamepadState().connected) << "the virtual controller was not taken as a game controller";
    }
    void TearDown() override
    {
        if (joystick_) SDL_JoystickClose(joystick_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        Pump();
        PlatformVideoStop();
    }
    // Hands the window system's events to the window module, as the pump does.
    void Pump()
    {
        ForgetReadKeyPresses();
        PlatformEvent event;
        for (int i = 0; i < 10; ++i) {
            while (PlatformNextEvent(event)) HandleWindowEvent(event);
            SDL_Delay(2);
        }
    }
    void Button(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
        Pump();
    }
    std::string Keys()
    {
        uint8_t keys[256] = {};
        TakeInputSnapshot();   // the pass's input, as the frame loop takes it
        PlayerKeys(keys);
        return KeyLetters(keys);
    }

    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    std::vector<int> rumbles_;   // the strength of each rumble asked for (0 stops one)
};

TEST_F(GamepadTest, TheControllerAimsDropsPressesPausesAndQuits)
{
    EXPECT_EQ(Keys(), "");
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    Pump();
    EXPECT_EQ(Keys(), "L");
    SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, 0);
    Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(Keys(), "R");
    Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);

    gameState.aimOffset = -40;   // the chute on the left: A drops from the left rail
    Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Keys(), "Z");
    const int32_t start = GetNowMilliseconds();
    while (ElapsedMilliseconds(start) <= kStreamAfterMilliseconds) SDL_Delay(10);
    Pump();
    EXPECT_EQ(Keys(), "A");   // held: streams
    Button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(Keys(), "");

    Button(SDL_CONTROLLER_BUTTON_X, true);
    EXPECT_EQ(Keys(), "Z");
    Button(SDL_CONTROLLER_BUTTON_X, false);
    Button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(Keys(), "X");
    Button(SDL_CONTROLLER_BUTTON_B, false);
    Button(SDL_CONTROLLER_BUTTON_Y, true);
    EXPECT_EQ(Keys(), "_");
    Button(SDL_CONTROLLER_BUTTON_Y, false);

    TakeInputSnapshot();
    StepControls();
    EXPECT_FALSE(IsGamePaused());
    Button(SDL_CONTROLLER_BUTTON_START, true);
    TakeInputSnapshot();
    StepControls();
    EXPECT_TRUE(IsGamePaused());
    EXPECT_FALSE(WasSaveAndQuitAsked());
    Button(SDL_CONTROLLER_BUTTON_START, false);
    TakeInputSnapshot();
    StepControls();
    EXPECT_TRUE(IsGamePaused());   // Start again resumes
    Button(SDL_CONTROLLER_BUTTON_START, true);
    TakeInputSnapshot();
    StepControls();
    EXPECT_FALSE(IsGamePaused());
    Button(SDL_CONTROLLER_BUTTON_START, false);
    TakeInputSnapshot();
    StepControls();

    Button(SDL_CONTROLLER_BUTTON_BACK, true);
    TakeInputSnapshot();
    StepControls();
    EXPECT_FALSE(WasSaveAndQuitAsked());
    Button(SDL_CONTROLLER_BUTTON_START, true);
    TakeInputSnapshot();
    StepControls();
    EXPECT_TRUE(WasSaveAndQuitAsked());
    EXPECT_FALSE(IsGamePaused());   // Back + Start is no pause

    // Pulled out with A held: nothing stays held.
    Button(SDL_CONTROLLER_BUTTON_A, true);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    SDL_JoystickDetachVirtual(device_);
    device_ = -1;
    Pump();
    EXPECT_FALSE(GetGamepadState().connected);
    EXPECT_EQ(Keys(), "");
}

// A short buzz when jackpot mode begins, when the jackpot is paid and when
// the fever game starts; none for other states, none with rumble off.
TEST_F(GamepadTest, ItRumblesOnJackpotAndFever)
{
    auto nonZero = [&] { return std::count_if(rumbles_.begin(), rumbles_.end(), [](int r) { return r > 0; }); };
    gameState.slotState = kSlotIdle;
    TakeInputSnapshot();
    StepControls();
    for (const int state : {kSlotLottery, kSlotSpinUp, kSlotCameraToRoulette, kSlotBallWait, kSlotJackpotPayout,
                            kSlotIdle, kSlotFever, kSlotFever}) {
        gameState.slotState = state;
        TakeInputSnapshot();
        StepControls();
        Pump();
        SDL_Delay(350);   // a rumble of the same strength while one lasts only lengthens it
        Pump();
    }
    EXPECT_EQ(nonZero(), 3);
    PlayerSettings quiet;
    quiet.rumble = false;
    StartControls(quiet, GamePath());
    rumbles_.clear();
    gameState.slotState = kSlotIdle;
    TakeInputSnapshot();
    StepControls();
    gameState.slotState = kSlotFever;
    TakeInputSnapshot();
    StepControls();
    Pump();
    EXPECT_EQ(nonZero(), 0);
}

}  // namespace
