// scene.cpp - the machine and its overlay, one playing frame.
//
// Every value read from the state that picks a picture, a frame or a digit is
// checked where it is used: a value out of range draws nothing (a damaged
// save never reads outside the asset tables).
#include "game/scene.h"

#include "engine/graphics/draw2d.h"
#include "engine/model/camera.h"
#include "engine/model/model.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/bonus.h"
#include "game/frame.h"
#include "game/game_state.h"
#include "game/slot.h"

namespace {

// The constant is pi at single precision over 180; Radians multiplies in double and narrows once,
// at the end.
constexpr double kDegree = 3.14159274101257 / 180;

float Radians(float degrees) { return static_cast<float>(degrees * kDegree); }

void Place(Handle model, float x, float y, float z)
{
    SetModelPosition(model, Vector3{x, y, z});
}

// The digit picture of a value 0-9, or an invalid handle.
Handle DigitPicture(int digit)
{
    return digit >= 0 && digit <= 9 ? gameWork.assets.digit[digit] : kInvalidHandle;
}

// Thousands (not reduced), hundreds, tens and units of n.
void Digits(int n, int out[4])
{
    // 12345 gives 12, 3, 4, 5: DigitPicture answers the 12 with an invalid handle instead of
    // showing a wrong number. A negative n gives digits that are zero or negative, since the
    // division truncates toward zero.
    out[0] = n / 1000;
    out[1] = n / 100 % 10;
    out[2] = n / 10 % 10;
    out[3] = n % 10;
}

// Needs four wheel models in the array: each place of the number has its own handle, thousands at
// firstX and the next ones 30 units further. The frame number within a wheel model is the digit
// itself.
void DrawDigitWheels(Handle* wheels, int value, float firstX)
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
    // With w = 0 the quad has no width; with w = 512 it spans x from 0 to 1024, the whole picture.
    DrawImageQuad(512 - w, 0, 512 + w, 0, 512 + w, 768, 512 - w, 768, picture, 1);
}

// Only reads the game state, so it can be called again for the same frame. Each model is placed
// just before it is drawn.
void DrawMachine(const DrawnStates& drawn)
{
    GameState& s = gameState;
    const GameAssets& a = gameWork.assets;
    SetCameraPositionAndAngles(Vector3{320, s.cameraLift + 50, s.cameraAdvance + 235}, 0.5235988f, 0, 0);
    Place(a.cabinet, 320, -300, 600);
    DrawModel(a.cabinet);
    Place(a.table, 320, -300, 600);
    DrawModel(a.table);
    Place(a.dropper, s.aimOffset + 320, -300, 600);
    DrawModel(a.dropper);
    Place(a.pusher, 320, -300, s.pusherPosition + 600);
    DrawModelFrame(a.pusher, 0);
    // Frame 0 is drawn in either case; after it each pocket has a pair of frames, unlit then lit:
    // 1/2, 3/4, 5/6. Pocket 1 when lit gives 1 + 2 + 1 = 4.
    for (int pocket = 0; pocket < 3; ++pocket) DrawModelFrame(a.pusher, 1 + pocket * 2 + (s.pocketLit[pocket] == 1 ? 1 : 0));
    Place(a.frontPanel, 320, -300, 600);
    DrawModel(a.frontPanel);
    DrawDigitWheels(gameWork.assets.payoutDigit, s.payoutQueue, 320);
    DrawDigitWheels(gameWork.assets.poolDigit, s.jackpotPool, -120);
    for (int i = 0; i < kMedalSlots; ++i) {
        // State 0 is an empty slot, whose position is not looked at.
        if (s.medalState[i] == 0) continue;
        if (s.medalIsBall[i] == 1) {
            Place(a.ball, s.medalX[i], s.medalY[i], s.medalZ[i]);
            DrawModel(a.ball);
        } else {
            Place(a.medal, s.medalX[i], s.medalY[i], s.medalZ[i]);
            // All medals share one model handle, so the tilt is set anew for each; otherwise a
            // medal would show the tilt of the one before it.
            SetModelRotation(a.medal, Vector3{Radians(s.medalTilt[i]), 0, 0});
            DrawModel(a.medal);
        }
    }
    if (IsBallLift(s.slotState)) {
        Place(a.lift, 320, static_cast<float>(s.liftHeight - 320), 600);
        DrawModel(a.lift);
    }
    if (!IsAtRoulette(s.slotState)) {
        for (int r = 0; r < 3; ++r) {
            // The reels stand at x 250, 320 and 390, centred on the machine's own x of 320.
            Place(a.reel[r], 250.0f + 70.0f * r, -10, 1085);
            SetModelRotation(a.reel[r], Vector3{Radians(s.reelAngle[r]), 0, 0});
            DrawModel(a.reel[r]);
        }
    }
    Place(a.rouletteBase, 320, -60, 1300);
    DrawModel(a.rouletteBase);
    Place(a.rouletteDisc, 320, -60, 1300);
    // The angle comes from the drawn states and not from gameState, so a repeated drawing shows
    // the disc where it was.
    SetModelRotation(a.rouletteDisc, Vector3{0, Radians(drawn.discAngleDrawn), 0});
    DrawModel(a.rouletteDisc);
    if (s.ballState != kBallNone) {
        Place(a.rouletteBall, s.ballX, s.ballY, s.ballZ);
        DrawModel(a.rouletteBall);
    }
}

// The phase tests are ranges, so they depend on the order of the phase values: a new phase placed
// between two others falls into the range around it.
void DrawFever()
{
    GameState& s = gameState;
    const GameAssets& a = gameWork.assets;
    const int phase = s.feverPhase;
    if (phase >= kFeverFirstCurtain && phase <= kFeverCurtainsClose) {
        DrawCurtain(a.fever[1], s.feverWidthA);
        DrawCurtain(a.fever[2], s.feverWidthB);
    } else if (phase == kFeverTitle) {
        DrawImage(0, 0, a.fever[3], 1);
    }
    if (phase >= kFeverTime && phase <= kFeverMultiplierStopped) {
        if (phase == kFeverTime) {
            // In this phase feverWidthA is the blend strength, not a curtain's half width. The
            // mode is put back straight after the picture, or the digits below would be blended
            // too.
            SetBlendMode(1, s.feverWidthA);
            DrawImage(0, 0, a.fever[4], 1);
            SetBlendMode(0, 0);
        }
        int left[4];
        // The clock counts up and the display counts down: at 1500 the rest is 4500, drawn as 4,
        // 5, 0, 0.
        Digits(6000 - s.feverClock, left);
        const int xs[4] = {30, 100, 165, 230};
        for (int i = 0; i < 4; ++i) DrawImageRotated(xs[i], 30, 0.3, 0, DigitPicture(left[i]), 1, 0);
        // Two digits are shown, so a count of 123 appears as 23; the sum at the end prints the
        // full count.
        DrawImageRotated(30, 80, 0.3, 0, DigitPicture(s.feverCount / 10 % 10), 1, 0);
        DrawImageRotated(100, 80, 0.3, 0, DigitPicture(s.feverCount % 10), 1, 0);
        DrawImageRotated(165, 80, 0.3, 0, a.fever[5], 1, 0);
        if (phase == kFeverClosingCurtain) DrawCurtain(a.fever[6], s.feverWidthA);
        if (phase == kFeverMultiplierChance) DrawImage(0, 0, a.fever[7], 1);
        if (phase == kFeverMultiplierRoulette || phase == kFeverMultiplierStopped) {
            DrawImage(0, 0, a.fever[13], 1);
            // The multiplier is stored from 0: values 0 to 4 pick pictures 8 to 12 and stand for 1
            // to 5 times.
            if (s.feverMultiplier >= 0 && s.feverMultiplier <= 4) DrawImage(0, 0, a.fever[8 + s.feverMultiplier], 1);
        }
    }
    if (phase == kFeverSum) {
        SetDefaultFontSize(50);
        // A count of 12 with a stored multiplier of 2 prints 12, 3 and 12 * 3 * 5 = 180. This only
        // shows the sum; no credit is changed here.
        DrawTextFormat(250, 300, MakeColor(0, 255, 0), "%d枚×5×%d倍＝%dWIN", s.feverCount, s.feverMultiplier + 1,
                       s.feverCount * (s.feverMultiplier + 1) * 5);
        SetDefaultFontSize(15);
    }
}

void DrawOverlay(const DrawnStates& drawn)
{
    GameState& s = gameState;
    const GameAssets& a = gameWork.assets;
    DrawImage(0, 580, a.panel, 0);
    DrawImage(s.boardPosition + 226, 600, a.boardTrack, 1);
    DrawImage(457, 680, a.boardFrame, 1);
    if (s.messageIndex >= 2 && s.messageIndex <= 8) DrawImage(512, 660, a.message[s.messageIndex], 1);
    DrawImage(20, 708, a.ballIcon, 1);
    SetDefaultFontSize(35);
    DrawTextFormat(70, 718, MakeColor(80, 200, 0), "×%d", s.ballStock);
    DrawTextFormat(250, 718, s.stock > 3 ? MakeColor(255, 0, 0) : MakeColor(80, 200, 0), "ストック%d", s.stock);
    SetDefaultFontSize(15);
    // The first digit is not reduced: a credit of 100000 would make it 10, which has no picture.
    const int credit[5] = {s.credit / 10000, s.credit / 1000 % 10, s.credit / 100 % 10, s.credit / 10 % 10, s.credit % 10};
    for (int i = 0; i < 5; ++i) DrawImageRotated(50 + 50 * i, 680, 0.3, 0, DigitPicture(credit[i]), 1, 0);
    if (gameWork.challengeImageShown == 1) DrawImage(drawn.challengeX, drawn.challengeY, a.challenge, 1);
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
    // Drawn last, so that the curtains and full pictures of the fever game cover the rest of the
    // overlay.
    DrawFever();
}

}  // namespace

// Steps the drawn states exactly once per call. The caller keeps the result to repeat the picture
// through DrawSceneAgain while nothing moves.
DrawnStates DrawScene()
{
    const DrawnStates drawn = StepDrawnStates();
    DrawSceneAgain(drawn);
    return drawn;
}

// The machine comes first because the overlay's flat pictures lie on top of it.
void DrawSceneAgain(const DrawnStates& drawn)
{
    DrawMachine(drawn);
    DrawOverlay(drawn);
}
