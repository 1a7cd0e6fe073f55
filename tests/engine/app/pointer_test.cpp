// The pointer from the window system to the screen's units: a mouse and a
// finger on a touch screen, over a window whose picture has bars, and a
// click shorter than a frame still read once.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/app/window.h"
#include "engine/core/screen.h"
#include "engine/input/devices.h"
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/window/platform_window.h"

namespace {

class PointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(PlatformVideoStart(error)) << error;
        ResetWindowSettings();
        StoreScreenMode(1024, 768, 32, 60);
        // 1600 x 900: the picture is 1200 x 900 at 200, 0, bars left and right.
        ASSERT_TRUE(PlatformCreateWindow("pointer test", 0, 0, 1600, 900, false, true, error)) << error;
        // The window with its graphics device, as the engine has it (its
        // drawable size is the device's).
        direct3d_ = D3D9Object::Create();
        ASSERT_NE(direct3d_, nullptr);
        D3DPresentParameters parameters{};
        parameters.backBufferWidth = 1024;
        parameters.backBufferHeight = 768;
        parameters.backBufferFormat = kFmtX8R8G8B8;
        parameters.windowed = 1;
        ASSERT_EQ(direct3d_->CreateDevice(0, PlatformNativeWindow(), 0x20, parameters, &device_), kD3DOk);
        SetPointerPlaceMapper(WindowToScreenPlace);   // as the main window's start-up does
    }
    void TearDown() override
    {
        SetPointerPlaceMapper(nullptr);
        delete device_;
        if (direct3d_) direct3d_->Release();
        PlatformVideoStop();
    }

    D3D9Object* direct3d_ = nullptr;
    D3D9Device* device_ = nullptr;

    void Pump()
    {
        ForgetReadKeyPresses();
        PlatformEvent event;
        while (PlatformNextEvent(event)) HandleWindowEvent(event);
    }
    void Push(const SDL_Event& event)
    {
        SDL_Event copy = event;
        SDL_PushEvent(&copy);
    }
    void Finger(Uint32 type, SDL_FingerID finger, float x, float y)
    {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        e.tfinger.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(PlatformNativeWindow()));
        Push(e);
    }
    void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event e{};
        if (type == SDL_MOUSEMOTION) {
            e.motion.type = type;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.type = type;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
};

TEST_F(PointerTest, AMouseOverThePictureIsInTheScreensUnits)
{
    Mouse(SDL_MOUSEMOTION, 800, 450);   // the window's centre: the screen's centre
    Pump();
    PointerState p = GetPointerState();
    EXPECT_TRUE(p.inside);
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(p.y, 384);
    EXPECT_EQ(p.buttons, 0u);
    Mouse(SDL_MOUSEMOTION, 100, 450);   // over the left bar
    Pump();
    EXPECT_FALSE(GetPointerState().inside);
    Mouse(SDL_MOUSEMOTION, 200, 0);     // the picture's first pixel
    Pump();
    p = GetPointerState();
    EXPECT_TRUE(p.inside);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    // A click between two reads: down once, then up.
    Mouse(SDL_MOUSEBUTTONDOWN, 500, 300);
    Mouse(SDL_MOUSEBUTTONUP, 500, 300);
    Pump();
    EXPECT_EQ(GetPointerState().buttons, kPointerButtonLeft);
    Pump();
    EXPECT_EQ(GetPointerState().buttons, 0u);
    Mouse(SDL_MOUSEBUTTONDOWN, 500, 300, SDL_BUTTON_RIGHT);
    Pump();
    EXPECT_EQ(GetPointerState().buttons, kPointerButtonRight);
}

TEST_F(PointerTest, AFingerIsThePointerWithItsButtonHeld)
{
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    Pump();
    PointerState p = GetPointerState();
    EXPECT_TRUE(p.inside);
    EXPECT_EQ(p.x, 512);
    EXPECT_EQ(p.y, 384);
    EXPECT_EQ(p.buttons, kPointerButtonLeft);
    Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);   // a second finger is not followed
    Finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f);
    Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);   // dragged to the picture's left quarter
    Pump();
    p = GetPointerState();
    EXPECT_EQ(p.x, 171);   // the centre of window pixel 400: (400.5 - 200) / 1200 * 1024
    EXPECT_EQ(p.y, 384);
    EXPECT_EQ(p.buttons, kPointerButtonLeft);
    Finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
    Pump();
    p = GetPointerState();
    EXPECT_TRUE(p.inside);    // lifted: the pointer stays where the finger was
    EXPECT_EQ(p.x, 171);
    EXPECT_EQ(p.buttons, 0u);
    // A tap shorter than a frame still reads as a press once.
    Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
    Finger(SDL_FINGERUP, 9, 0.5f, 0.5f);
    Pump();
    EXPECT_EQ(GetPointerState().buttons, kPointerButtonLeft);
}

}  // namespace
