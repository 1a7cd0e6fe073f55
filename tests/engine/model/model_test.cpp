// Tests of the camera, the lights and model drawing on a running engine,
// rendered offscreen and checked against the lighting formulas of the
// fixed-function pipeline.
#include "engine/model/model.h"

#include <gtest/gtest.h>

#include <numbers>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/app/graphics_stack.h"
#include "engine/graphics/draw2d.h"
#include "engine/model/camera.h"
#include "engine/model/model_base.h"
#include "engine/text/string.h"
#include "tests/engine/graphics/graphics_fixture.h"
#include "tests/engine/graphics/picture_files.h"
#include "tests/engine/model/mqo_text.h"

namespace {

using test::Concat;
using test::MqoFile;
using test::MqoObject;

class ModelTest : public test::GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        std::filesystem::create_directory("data");
        SetBackgroundColor(0, 0, 0);
        ClearScreen();
    }
    // A 200 x 200 square facing the camera (its front toward -z), with a white material.
    Handle Square(const std::string& material = "\t\"white\" col(1 1 1 1) dif(0.8) amb(0) emi(0) spc(0) power(5)")
    {
        const std::string text = MqoFile(Concat({"Material 1 {", material, "}"},
                                                Concat(MqoObject("square", {"depth 0"}, {"-100 -100 0", "-100 100 0", "100 100 0", "100 -100 0"},
                                                                 {"4 V(0 1 2 3) M(0) UV(0 1 0 0 1 0 1 1)"}),
                                                       {"Eof"})));
        WriteBytes("data/square.mqo", test::Bytes(text));
        return LoadModel("data\\square.mqo");
    }
    int Grey(int x, int y) const { return static_cast<int>((At(x, y) >> 16) & 0xFF); }
};

TEST_F(ModelTest, CameraAnglesAndTheDefaultView)
{
    SetCameraPositionAndAngles(Vector3{0, 0, 0}, 0, 0, 0);
    const Matrix4& view = GetTransformState().view;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(view.m[i][j], i == j ? 1 : 0, 1e-6);
    }
    SetCameraPositionAndAngles(Vector3{0, 0, 0}, static_cast<float>(std::numbers::pi / 6), 0, 0);
    const CameraState& c = GetCameraState();
    EXPECT_NEAR(c.target.y, -0.5f, 1e-6);
    EXPECT_NEAR(c.target.z, 0.8660254f, 1e-6);
    EXPECT_NEAR(c.up.y, 0.8660254f, 1e-6);
    EXPECT_NEAR(c.up.z, 0.5f, 1e-6);
    SetCameraPositionAndAngles(Vector3{1, 2, 3}, 0, static_cast<float>(std::numbers::pi / 2), 0);
    EXPECT_NEAR(GetCameraState().target.x, 2, 1e-6);
    EXPECT_NEAR(GetCameraState().target.z, 3, 1e-6);

    ASSERT_EQ(SelectDrawTarget(-2), 0);   // the default camera of a 1024 x 768 target
    const ProjectionState& p = GetProjectionState();
    EXPECT_NEAR(p.nearPlane, 66.510757f, 1e-3);
    EXPECT_NEAR(p.farPlane, 20665.107f, 1e-2);
    auto project = [](Vector3 world) {
        const Matrix4& m = GetTransformState().worldToScreen;
        const float* a = &m.m[0][0];
        const double x = world.x * a[0] + world.y * a[4] + world.z * a[8] + a[12];
        const double y = world.x * a[1] + world.y * a[5] + world.z * a[9] + a[13];
        const double w = world.x * a[3] + world.y * a[7] + world.z * a[11] + a[15];
        return std::pair<double, double>{x / w, y / w};
    };
    const auto centre = project(Vector3{512, 384, 0});
    EXPECT_NEAR(centre.first, 512, 1e-3);
    EXPECT_NEAR(centre.second, 384, 1e-3);
    const auto corner = project(Vector3{0, 768, 0});
    EXPECT_NEAR(corner.first, 0, 1e-3);
    EXPECT_NEAR(corner.second, 0, 1e-3);
}

TEST_F(ModelTest, LightsArePackedIntoDeviceSlotsInTableOrder)
{
    const Handle first = CreateSpotLight(Vector3{0, 0, 0}, Vector3{0, -1, 0}, 1.5f, 0.7f, 100, 0, 0.0001f, 0);
    const Handle second = CreateDirectionalLight(Vector3{0, 0, 1});
    RefreshLights();
    EXPECT_EQ(GetLightDeviceSlot(GetDefaultLight()), 0);
    EXPECT_EQ(GetLightDeviceSlot(first), 1);
    EXPECT_EQ(GetLightDeviceSlot(second), 2);
    EXPECT_EQ(GetHighestUsedLightSlot(), 2);
    EXPECT_EQ(DeleteLight(first), 0);
    EXPECT_EQ(DeleteLight(first), -1);
    RefreshLights();
    EXPECT_EQ(GetLightDeviceSlot(second), 1);   // moved down into the freed slot
    EXPECT_EQ(GetHighestUsedLightSlot(), 1);
}

TEST_F(ModelTest, DirectionalLightFollowsTheLambertTerm)
{
    const Handle square = Square();
    ASSERT_NE(square, kInvalidHandle);
    SetModelPosition(square, Vector3{512, 384, 0});
    // The default light, (1, -1, 1) normalised: N . L = 1 / sqrt 3 for a face toward -z.
    ASSERT_EQ(DrawModel(square), 0);
    ReadBack();
    const int expectedDefault = static_cast<int>(0.8 / std::sqrt(3.0) * 255);
    EXPECT_NEAR(Grey(512, 384), expectedDefault, 2);
    EXPECT_EQ(Bounds(0), (std::vector<int>{412, 284, 612, 484}));
    // A light straight along +z alone: the full diffuse 0.8.
    DeleteLight(GetDefaultLight());
    CreateDirectionalLight(Vector3{0, 0, 1});
    ClearScreen();
    DrawModel(square);
    ReadBack();
    EXPECT_NEAR(Grey(512, 384), 204, 2);
    EXPECT_EQ(At(512, 384) & 0xFFFFFF, 0xCCCCCCu & 0xFFFFFF);
}

TEST_F(ModelTest, SpotLightFollowsRangeAttenuationAndCone)
{
    const Handle square = Square();
    SetModelPosition(square, Vector3{512, 384, 0});
    DeleteLight(GetDefaultLight());
    const Vector3 light{412, 384, -300};
    const float theta = static_cast<float>(std::numbers::pi / 3), phi = static_cast<float>(std::numbers::pi / 2);
    CreateSpotLight(light, Vector3{0, 0, 1}, phi, theta, 1000, 0, 0.005f, 0);
    DrawModel(square);
    ReadBack();
    // The lit value at a corner of the square, as the fixed-function pipeline defines it.
    auto expected = [&](double x, double y) {
        const double dx = light.x - x, dy = light.y - y, dz = light.z - 0;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double nDotL = -dz / d;   // N = (0, 0, -1)
        const double rho = -dz / d;     // the spot points along +z
        const double cosTheta = std::cos(theta / 2), cosPhi = std::cos(phi / 2);
        const double spot = rho > cosTheta ? 1 : rho <= cosPhi ? 0 : (rho - cosPhi) / (cosTheta - cosPhi);
        return 0.8 * nDotL * spot / (0.005 * d) * 255;
    };
    // Pixels one step inside each corner; the screen's y runs down from world y 768.
    EXPECT_NEAR(Grey(413, 768 - 483), expected(412, 483), 3);
    EXPECT_NEAR(Grey(413, 768 - 286), expected(412, 285), 3);
    EXPECT_NEAR(Grey(610, 768 - 483), expected(612, 483), 3);
    EXPECT_GT(expected(412, 483) - expected(612, 483), 40);   // the far side lies outside the inner cone
}

// Each kind of draw runs a program of its own; one drawn in between (text:
// transformed already, textured, blended) must leave a later model's
// transforms, material and light as they were.
TEST_F(ModelTest, DrawsOfOtherKindsBetweenModelsLeaveTheirSettingsAlone)
{
    const Handle square = Square();
    ASSERT_NE(square, kInvalidHandle);
    SetModelPosition(square, Vector3{312, 384, 0});
    ASSERT_EQ(DrawModel(square), 0);
    ASSERT_EQ(DrawTextAt(480, 60, "TEXT", MakeColor(255, 0, 0), 0), 0);
    SetModelPosition(square, Vector3{712, 384, 0});
    ASSERT_EQ(DrawModel(square), 0);
    ReadBack();
    const int expected = static_cast<int>(0.8 / std::sqrt(3.0) * 255);
    EXPECT_NEAR(Grey(312, 384), expected, 2);
    EXPECT_NEAR(Grey(712, 384), expected, 2);
    EXPECT_EQ(Grey(611, 384), 0);   // the second square stands where it was put
    EXPECT_NEAR(Grey(613, 384), expected, 2);
    bool red = false;
    for (int y = 60; y < 80; ++y) {
        for (int x = 480; x < 540; ++x) red = red || (At(x, y) & 0xFFFFFF) == 0xFF0000u;
    }
    EXPECT_TRUE(red);
}

TEST_F(ModelTest, FramesOutsideTheViewAreCulledAndBadFramesRefused)
{
    const Handle square = Square();
    EXPECT_EQ(GetModelFrameCount(square), 1);
    EXPECT_EQ(DrawModelFrame(square, 1), -1);
    EXPECT_EQ(DrawModelFrame(square, -1), -1);
    SetModelPosition(square, Vector3{512, 384, -2000});   // behind the camera
    EXPECT_EQ(DrawModelFrame(square, 0), -1);
    EXPECT_EQ(DrawModel(square), 0);
    SetModelPosition(square, Vector3{512, 384, 0});
    EXPECT_EQ(DrawModelFrame(square, 0), 0);
    ReadBack();
    EXPECT_NE(At(512, 384), 0xFF000000u);
    EXPECT_EQ(DrawModel(square + 1), -1);
    EXPECT_EQ(DrawModel(0x10010000), -1);
}

// A material whose colour times its diffuse factor overflows (infinity), on
// faces whose vertex colours hold 0 (0 times infinity: NaN), loads as black,
// where the NaN's cast to a colour byte was undefined.
TEST_F(ModelTest, AColourThatIsNoNumberIsBlack)
{
    const std::string text = MqoFile(
        Concat({"Material 1 {", "\t\"huge\" col(300000000000000000000000000000000000000 300000000000000000000000000000000000000 300000000000000000000000000000000000000 1) dif(10) amb(0) emi(0) spc(0) power(5)", "}"},
               Concat(MqoObject("square", {"depth 0"}, {"-100 -100 0", "-100 100 0", "100 100 0", "100 -100 0"},
                                {"4 V(0 1 2 3) M(0) COL(4278190080 4278190080 4278190080 4278190080)"}),
                      {"Eof"})));
    WriteBytes("data/square.mqo", test::Bytes(text));
    const Handle square = LoadModel("data\\square.mqo");
    ASSERT_NE(square, kInvalidHandle);
    SetModelPosition(square, Vector3{512, 384, 0});
    DrawModel(square);
    ReadBack();
    EXPECT_EQ(Grey(512, 384), 0);
    DeleteModel(square);
}

TEST_F(ModelTest, DuplicatesShareTheDataAndAMissingTextureIsWhite)
{
    const Handle square = Square("\t\"paper\" col(1 1 1 1) dif(0.8) amb(0) emi(0) spc(0) tex(\"nothere.png\")");
    ASSERT_NE(square, kInvalidHandle);   // the missing picture is replaced, the model loads
    const int base = GetModelBaseHandle(square);
    std::vector<Handle> copies;
    for (int i = 0; i < 20; ++i) copies.push_back(DuplicateModel(square));
    EXPECT_EQ(ModelBaseCount(), 1);
    for (const Handle copy : copies) EXPECT_EQ(GetModelBaseHandle(copy), base);
    DeleteLight(GetDefaultLight());
    CreateDirectionalLight(Vector3{0, 0, 1});
    SetModelPosition(copies[3], Vector3{200, 384, 0});
    SetModelPosition(copies[4], Vector3{800, 384, 0});
    DrawModel(copies[3]);
    DrawModel(copies[4]);
    ReadBack();
    EXPECT_NEAR(Grey(200, 384), 204, 2);   // white texture x lit diffuse
    EXPECT_NEAR(Grey(800, 384), 204, 2);
    EXPECT_EQ(At(512, 384), 0xFF000000u);
    DeleteModel(square);
    for (const Handle copy : copies) EXPECT_EQ(DeleteModel(copy), 0);
    EXPECT_EQ(ModelBaseCount(), 0);   // the last instance released the data
    EXPECT_EQ(DrawModel(square), -1);
    EXPECT_EQ(LoadModel("data\\absent.mqo"), kInvalidHandle);
}

// A device made anew (a page's WebGL context given back, a Windows device
// reset) has empty textures: a model's come back from their files.
TEST_F(ModelTest, AModelsTextureComesBackWhenTheDeviceIsMadeAnew)
{
    WriteBytes("data/red.png", test::RgbPng(8, 8, [](int, int) { return 0xFF2020u; }));
    const Handle square = Square("\t\"paper\" col(1 1 1 1) dif(0) amb(0) emi(1) spc(0) tex(\"red.png\")");
    ASSERT_NE(square, kInvalidHandle);
    SetModelPosition(square, Vector3{512, 384, 0});
    for (int pass = 0; pass < 2; ++pass) {
        ClearScreen();
        DrawModel(square);
        ReadBack();
        EXPECT_NEAR(static_cast<int>((At(512, 384) >> 16) & 0xFF), 255, 2) << pass;
        EXPECT_NEAR(static_cast<int>(At(512, 384) & 0xFF), 32, 2) << pass;
        ASSERT_EQ(RestoreGraphics(), 0);
        SelectDrawTarget(-2);
    }
    DeleteModel(square);
}

}  // namespace
