// scene.cpp - the machine and its overlay, one playing frame.
//
// Every value read from the state that picks a picture, a frame or a digit is
// checked where it is used: a value out of range draws nothing (a damaged
// save never reads outside the asset tables).
#include "game/show/scene.h"

#include <cmath>

#include "engine/graphics/draw2d.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/model/camera.h"
#include "engine/model/model.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/rules/bonus.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/rules/slot.h"
#include "game/show/assets.h"
#include "game/show/language.h"

namespace {

constexpr double kDegree = 3.14159274101257 / 180;
constexpr int kPanelTop = 580;   // the bottom panel's picture covers the screen from here down

float Radians(float degrees) { return static_cast<float>(degrees * kDegree); }

constexpr float kCameraPitch = 0.5235988f;   // the camera looks 30 degrees down the table
constexpr float kMedalRadius = 15;

// How many drawn pixels a unit across spans at a depth of one unit: the
// back buffer's drawn height over the view's height at that depth.
float PixelsPerUnitAtUnitDepth()
{
    const ProjectionState& p = GetProjectionState();
    const int height = GetDrawnHeight() > 0 ? GetDrawnHeight() : p.targetHeight;
    return static_cast<float>(height / 2.0 / std::tan(p.fov / 2));
}

// The medal model for a medal's size on screen: the detailed one where its
// radius spans 24 drawn pixels or more, fewer sides below (12 sides down to
// 14 pixels, then 8), where the facets lie within a pixel of the round edge.
Handle MedalDetail(const GameAssets& m, const Vector3& camera, float pixelsPerUnit, const MedalPlace& place)
{
    const float depth = (place.z - camera.z) * std::cos(kCameraPitch) - (place.y - camera.y) * std::sin(kCameraPitch);
    if (depth <= 1) return m.medal;
    const float radius = kMedalRadius * pixelsPerUnit / depth;
    if (radius >= 24) return m.medal;
    return radius >= 14 ? m.medalFewerSides[0] : m.medalFewerSides[1];
}

// Further apart than anything on the machine moves in a frame (the roulette
// ball is the fastest, 15 units; a medal moves 5 at most): a slot freed and
// taken again, a ball gone and launched again.
constexpr float kLargestFrameMove = 60;

bool Near(float ax, float ay, float az, float bx, float by, float bz)
{
    const float dx = bx - ax, dy = by - ay, dz = bz - az;
    return dx * dx + dy * dy + dz * dz <= kLargestFrameMove * kLargestFrameMove;
}

void Place(Handle model, float x, float y, float z)
{
    SetModelPosition(model, Vector3{x, y, z});
}

// The digit picture of a value 0-9, or an invalid handle.
Handle DigitPicture(int digit)
{
    return digit >= 0 && digit <= 9 ? gameAssets.digit[digit] : kInvalidHandle;
}

// Thousands (not reduced), hundreds, tens and units of n.
void Digits(int n, int out[4])
{
    out[0] = n / 1000;
    out[1] = n / 100 % 10;
    out[2] = n / 10 % 10;
    out[3] = n % 10;
}

void DrawDigitWheels(const Handle* wheels, int value, float firstX)
{
    int digits[4];
    Digits(value, digits);
    for (int i = 0; i < 4; ++i) {
        Place(wheels[i], firstX + 30.0f * i, -300, 600);
        DrawModelFrame(wheels[i], digits[i]);   // a frame out of range draws nothing
    }
}

// A picture opening from the centre line like a curtain, 2w wide.
void DrawCurtain(Handle picture, int w)
{
    DrawImageQuad(512 - w, 0, 512 + w, 0, 512 + w, 768, 512 - w, 768, picture, 1);
}

// The last two rule frames kept, as they were drawn.
struct SceneFrame {
    GameState state;
    DrawnStates drawn;
    int32_t challengeShown;
};
struct SceneMotion {
    SceneFrame frames[2];
    int newer = 0;
    bool any = false;

    const SceneFrame& Newer() const { return frames[newer]; }
    const SceneFrame& Older() const { return frames[1 - newer]; }
};
SceneMotion g_motion;

// Everything that moves, from the older kept frame `a` to the newer `b`
// (which the pictures, digits and whatever appears come from).
// The screen x of the chute's drop window (world y -115, z 986) at world x,
// through the camera just set.
bool ChuteScreenX(float worldX, float& screenX)
{
    const TransformState& t = GetTransformState();
    const Matrix4& m = t.viewProjection;
    const float v[3] = {worldX, -115.0f, 986.0f};
    float clip[4];
    for (int j = 0; j < 4; ++j) clip[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + m.m[3][j];
    if (clip[3] <= 1e-3f) return false;
    const Vector3 ndc{clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
    Vector3 screen;
    Vector3TransformPoint(&screen, &ndc, &t.screenViewport);
    screenX = screen.x;
    return true;
}

ChuteOnScreen g_chute;

void DrawMachine(const SceneFrame& older, const SceneFrame& newer, float t)
{
    const GameState& a = older.state;
    const GameState& s = newer.state;
    const GameAssets& m = gameAssets;
    const float cameraLift = Between(a.cameraLift, s.cameraLift, t);
    const float cameraAdvance = Between(a.cameraAdvance, s.cameraAdvance, t);
    const Vector3 camera{320, cameraLift + 50, cameraAdvance + 235};
    SetCameraPositionAndAngles(camera, kCameraPitch, 0, 0);
    const float pixelsPerUnit = PixelsPerUnitAtUnitDepth();
    Place(m.cabinet, 320, -300, 600);
    DrawModel(m.cabinet);
    Place(m.table, 320, -300, 600);
    DrawModel(m.table);
    Place(m.dropper, Between(a.aimOffset, s.aimOffset, t) + 320, -300, 600);
    DrawModel(m.dropper);
    Place(m.pusher, 320, -300, Between(a.pusherPosition, s.pusherPosition, t) + 600);
    DrawModelFrame(m.pusher, 0);
    for (int pocket = 0; pocket < 3; ++pocket) DrawModelFrame(m.pusher, 1 + pocket * 2 + (s.pocketLit[pocket] == 1 ? 1 : 0));
    Place(m.frontPanel, 320, -300, 600);
    DrawModel(m.frontPanel);
    DrawDigitWheels(m.payoutDigit, s.payoutQueue, 320);
    DrawDigitWheels(m.poolDigit, s.jackpotPool, -120);
    // Grouped by model: each model has its own copy of the medal picture, and
    // a change of picture ends the device's batch of medals.
    Handle models[kMedalSlots];
    MedalPlace places[kMedalSlots];
    for (int i = 0; i < kMedalSlots; ++i) {
        models[i] = kInvalidHandle;
        if (!MedalBetween(a, s, i, t, places[i])) continue;
        models[i] = s.medalIsBall[i] == 1 ? m.ball : MedalDetail(m, camera, pixelsPerUnit, places[i]);
    }
    for (const Handle model : {m.medal, m.medalFewerSides[0], m.medalFewerSides[1], m.ball}) {
        for (int i = 0; i < kMedalSlots; ++i) {
            if (models[i] != model || model == kInvalidHandle) continue;
            models[i] = kInvalidHandle;   // a model listed twice (one medal model for all) draws each once
            const MedalPlace& place = places[i];
            Place(model, place.x, place.y, place.z);
            if (model == m.ball) {
                DrawModel(model);
                continue;
            }
            SetModelRotation(model, Vector3{Radians(place.tilt), 0, 0});
            if (place.tilt == 0) DrawModelFrame(model, 0);   // lying flat: no bottom to be seen from above
            else DrawModel(model);
        }
    }
    if (IsBallLift(s.slotState)) {
        const float height = IsBallLift(a.slotState) ? Between(static_cast<float>(a.liftHeight), static_cast<float>(s.liftHeight), t)
                                                      : static_cast<float>(s.liftHeight);
        Place(m.lift, 320, height - 320, 600);
        DrawModel(m.lift);
    }
    if (!IsAtRoulette(s.slotState)) {
        for (int r = 0; r < 3; ++r) {
            Place(m.reel[r], 250.0f + 70.0f * r, -10, 1085);
            SetModelRotation(m.reel[r], Vector3{Radians(AngleBetween(a.reelAngle[r], s.reelAngle[r], t)), 0, 0});
            DrawModel(m.reel[r]);
        }
    }
    Place(m.rouletteBase, 320, -60, 1300);
    DrawModel(m.rouletteBase);
    Place(m.rouletteDisc, 320, -60, 1300);
    const float disc = AngleBetween(older.drawn.discAngleDrawn, newer.drawn.discAngleDrawn, t);
    SetModelRotation(m.rouletteDisc, Vector3{0, Radians(disc), 0});
    DrawModel(m.rouletteDisc);
    if (s.ballState != kBallNone) {
        const bool moved = a.ballState != kBallNone && Near(a.ballX, a.ballY, a.ballZ, s.ballX, s.ballY, s.ballZ);
        const float u = moved ? t : 1;
        Place(m.rouletteBall, Between(a.ballX, s.ballX, u), Between(a.ballY, s.ballY, u), Between(a.ballZ, s.ballZ, u));
        DrawModel(m.rouletteBall);
    }
}

void DrawFever(const GameState& s)
{
    const GameAssets& a = gameAssets;
    const int phase = s.feverPhase;
    if (phase >= kFeverFirstCurtain && phase <= kFeverCurtainsClose) {
        DrawCurtain(a.fever[1], s.feverWidthA);
        DrawCurtain(a.fever[2], s.feverWidthB);
    } else if (phase == kFeverTitle) {
        DrawImage(0, 0, a.fever[3], 1);
    }
    if (phase >= kFeverTime && phase <= kFeverMultiplierStopped) {
        if (phase == kFeverTime) {
            SetBlendMode(1, s.feverWidthA);
            DrawImage(0, 0, a.fever[4], 1);
            SetBlendMode(0, 0);
        }
        int left[4];
        Digits(6000 - s.feverClock, left);
        const int xs[4] = {30, 100, 165, 230};
        for (int i = 0; i < 4; ++i) DrawImageRotated(xs[i], 30, 0.3, 0, DigitPicture(left[i]), 1, 0);
        DrawImageRotated(30, 80, 0.3, 0, DigitPicture(s.feverCount / 10 % 10), 1, 0);
        DrawImageRotated(100, 80, 0.3, 0, DigitPicture(s.feverCount % 10), 1, 0);
        DrawImageRotated(165, 80, 0.3, 0, a.fever[5], 1, 0);
        if (phase == kFeverClosingCurtain) DrawCurtain(a.fever[6], s.feverWidthA);
        if (phase == kFeverMultiplierChance) DrawImage(0, 0, a.fever[7], 1);
        if (phase == kFeverMultiplierRoulette || phase == kFeverMultiplierStopped) {
            DrawImage(0, 0, a.fever[13], 1);
            if (s.feverMultiplier >= 0 && s.feverMultiplier <= 4) DrawImage(0, 0, a.fever[8 + s.feverMultiplier], 1);
        }
    }
    if (phase == kFeverSum) {
        SetDefaultFontSize(50);
        DrawTextFormat(250, 300, MakeColor(0, 255, 0), Tr("%d枚×5×%d倍＝%dWIN"), s.feverCount, s.feverMultiplier + 1,
                       s.feverCount * (s.feverMultiplier + 1) * 5);
        SetDefaultFontSize(15);
    }
}

void DrawOverlay(const SceneFrame& frame)
{
    const GameState& s = frame.state;
    const DrawnStates& drawn = frame.drawn;
    const GameAssets& a = gameAssets;
    DrawImage(0, kPanelTop, a.panel, 0);
    DrawImage(s.boardPosition + 226, 600, a.boardTrack, 1);
    DrawImage(457, 680, a.boardFrame, 1);
    if (s.messageIndex >= 2 && s.messageIndex <= 8) DrawImage(512, 660, a.message[s.messageIndex], 1);
    DrawImage(20, 708, a.ballIcon, 1);
    SetDefaultFontSize(35);
    DrawTextFormat(70, 718, MakeColor(80, 200, 0), Untranslated("×%d").c_str(), s.ballStock);
    DrawTextFormat(250, 718, s.stock > 3 ? MakeColor(255, 0, 0) : MakeColor(80, 200, 0), Tr("ストック%d"), s.stock);
    SetDefaultFontSize(15);
    const int credit[5] = {s.credit / 10000, s.credit / 1000 % 10, s.credit / 100 % 10, s.credit / 10 % 10, s.credit % 10};
    for (int i = 0; i < 5; ++i) DrawImageRotated(50 + 50 * i, 680, 0.3, 0, DigitPicture(credit[i]), 1, 0);
    if (frame.challengeShown == 1) DrawImage(drawn.challengeX, drawn.challengeY, a.challenge, 1);
    if (s.slotState == kSlotCameraToRoulette) DrawImage(0, 0, a.jackpotIntro, 1);
    if (IsJackpotRoulette(s.slotState)) {
        int counted[4];
        Digits(s.jackpotCounted, counted);
        for (int i = 0; i < 4; ++i) DrawImage(150 * i, 10, DigitPicture(counted[i]), 1);
        DrawImage(500, 10, a.win[1], 1);
        DrawImage(20, 500, a.win[2], 1);
        int pool[4];
        Digits(s.jackpotPool, pool);
        for (int i = 0; i < 4; ++i) DrawImageRotated(340 + 75 * i, 575, 0.5, 0, DigitPicture(pool[i]), 1, 0);
    }
    if (s.slotState == kSlotCameraBack) DrawImageRotated(512, 320, 1.0, 0, a.win[3], 1, 0);
    DrawFever(s);
}

}  // namespace

float Between(float a, float b, float t)
{
    return t >= 1 ? b : a + (b - a) * t;
}

float AngleBetween(float a, float b, float t)
{
    if (t >= 1) return b;
    float turn = std::fmod(b - a, 360.0f);
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    return a + turn * t;
}

bool MedalBetween(const GameState& a, const GameState& b, int i, float t, MedalPlace& place)
{
    if (b.medalState[i] == 0) return false;
    place = MedalPlace{b.medalX[i], b.medalY[i], b.medalZ[i], b.medalTilt[i]};
    const bool same = a.medalState[i] != 0 && a.medalIsBall[i] == b.medalIsBall[i] &&
                      Near(a.medalX[i], a.medalY[i], a.medalZ[i], b.medalX[i], b.medalY[i], b.medalZ[i]);
    if (!same || t >= 1) return true;
    place.x = Between(a.medalX[i], b.medalX[i], t);
    place.y = Between(a.medalY[i], b.medalY[i], t);
    place.z = Between(a.medalZ[i], b.medalZ[i], t);
    place.tilt = AngleBetween(a.medalTilt[i], b.medalTilt[i], t);
    return true;
}

DrawnStates StepAndKeepScene()
{
    const DrawnStates drawn = StepDrawnStates();
    g_motion.newer = g_motion.any ? 1 - g_motion.newer : 0;
    SceneFrame& kept = g_motion.frames[g_motion.newer];
    kept.state = gameState;
    kept.drawn = drawn;
    kept.challengeShown = gameWork.challengeImageShown;
    if (!g_motion.any) g_motion.frames[1 - g_motion.newer] = kept;
    g_motion.any = true;
    return drawn;
}

DrawnStates DrawScene()
{
    const DrawnStates drawn = StepAndKeepScene();
    DrawSceneBetween(1);
    return drawn;
}

void DrawSceneBetween(float t)
{
    if (!g_motion.any) return;
    // The panel, opaque, hides the machine below its top edge: those pixels
    // are not drawn at all.
    const bool panel = gameAssets.panel != kInvalidHandle;
    if (panel) SetDrawScissor(0, 0, 1024, kPanelTop);
    DrawMachine(g_motion.Older(), g_motion.Newer(), t);
    g_chute.known = ChuteScreenX(230.0f, g_chute.leftX) && ChuteScreenX(410.0f, g_chute.rightX);
    if (panel) ResetDrawScissor();
    DrawOverlay(g_motion.Newer());
}

ChuteOnScreen GetChuteOnScreen()
{
    return g_chute;
}

void ForgetSceneMotion()
{
    g_motion.any = false;
}
