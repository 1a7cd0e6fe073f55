// hints.cpp - labels, pop-ups, prompts and notices over the scene.
#include "game/show/hints.h"

#include <algorithm>
#include <cstdio>

#include "engine/input/devices.h"
#include "engine/text/font.h"
#include "engine/text/string.h"
#include "game/rules/bonus.h"
#include "game/rules/frame.h"
#include "game/rules/game_state.h"
#include "game/show/overlay.h"
#include "game/show/language.h"
#include "game/rules/slot.h"

namespace {

// Watches the rules frame by frame and draws what the player should know over the scene.
// ObserveRuleFrame compares the game state with the values kept from the frame before and sets the
// counters in g_hints; the Draw functions show a text while its counter allows it, and StepHints
// takes the answer to the credit-out notice. The counters count calls, so ObserveRuleFrame must
// run once for each rule frame. The Draw functions that change the default font size set it back
// to 15 before they return.
constexpr int kPopupFrames = 60;           // 3 s of rule frames
constexpr int kOutcomeFrames = 40;
constexpr int kCreditOutFrames = 40;       // 2 s with nothing left before the notice

struct Hints {
    bool observed = false;                 // `before` holds the last rule frame's
    int payoutBefore = 0;
    int64_t spawnedBefore = 0;             // payout medals released onto the stage
    float accumulatorBefore = 0;           // the jackpot pool's feed (it grows 0.1 a medal besides)
    int stageBefore = 0;
    WinPopup popup;
    ChallengeOutcome outcome = ChallengeOutcome::None;
    int outcomeFrames = 0;
    int creditOutFrames = 0;
    int64_t ruleFrames = 0;
    bool shown = true;   // [display] hints
};
Hints g_hints;

bool HintsOn()
{
    return g_hints.shown;
}

// The camera rests at the machine's front and no full-screen picture covers
// it: the labels have their places.
bool MachineInView()
{
    const GameState& s = gameState;
    // Of the fever game's phases, the start, the timed play and the sum leave the machine visible;
    // in the others the labels would lie over a picture.
    const bool feverPicture = s.slotState == kSlotFever && s.feverPhase != kFeverStart && s.feverPhase != kFeverTime &&
                              s.feverPhase != kFeverSum;
    return s.cameraLift == 0 && s.cameraAdvance == 0 && !IsAtRoulette(s.slotState) && !feverPicture;
}

void DrawLabels()
{
    if (!MachineInView()) return;
    const ColorValue white = MakeColor(255, 255, 255), edge = MakeColor(0, 0, 0);
    SetDefaultFontSize(14);
    // Above the two red counters beside the reels, and over the board track.
    DrawCentredText(343, 20, Tr("ジャックポットプール"), MakeColor(255, 220, 120), edge);
    DrawCentredText(726, 20, Tr("払い出し残り"), MakeColor(255, 220, 120), edge);
    DrawTextAt(8, 588, Tr("すごろく (STEP で進む)"), white, edge);
    SetDefaultFontSize(15);
}

void DrawPopup()
{
    const WinPopup& p = g_hints.popup;
    if (p.framesLeft <= 0) return;
    // Solid until 16 frames are left (16 * 16 is capped at 255), then fading: 15 frames give 240,
    // the last one 16.
    const int alpha = std::min(255, p.framesLeft * 16);
    char text[64];
    SetDefaultFontSize(44);
    // Medals take the large line when there are some, and the feed then goes on a second, smaller
    // line. A feed alone gets the large line itself.
    if (p.medals > 0) std::snprintf(text, sizeof text, Tr("WIN  %d枚！"), p.medals);
    else std::snprintf(text, sizeof text, Tr("ジャックポット +%d"), p.jackpotFeed);
    const int width = TextWidth(text);
    const bool second = p.medals > 0 && p.jackpotFeed > 0;
    // The width was measured at size 44, before the second line changes the font. The box fades
    // with the text at three quarters of its alpha, 191 at most.
    DrawBox(512 - width / 2 - 24, 112, width + 48, second ? 86 : 60, 60, 0, 40, alpha * 3 / 4);
    SetBlendMode(1, alpha);
    DrawCentredText(512, 120, text, MakeColor(255, 225, 60), MakeColor(120, 40, 0));
    if (second) {
        SetDefaultFontSize(20);
        std::snprintf(text, sizeof text, Tr("ジャックポットプール +%d"), p.jackpotFeed);
        DrawCentredText(512, 170, text, MakeColor(255, 255, 255), MakeColor(0, 0, 0));
    }
    // Without this, the popup's fading alpha would carry over to what is drawn next.
    SetBlendMode(0, 0);
    SetDefaultFontSize(15);
}

void DrawOutcome()
{
    if (g_hints.outcomeFrames <= 0 || g_hints.outcome == ChallengeOutcome::None) return;
    const bool won = g_hints.outcome == ChallengeOutcome::Won;
    SetDefaultFontSize(48);
    const char* text = won ? Tr("チャレンジ成功！") : Tr("チャレンジ失敗…");
    const int width = TextWidth(text);
    DrawBox(512 - width / 2 - 20, 200, width + 40, 64, won ? 0 : 40, won ? 60 : 0, won ? 20 : 60, 190);
    DrawCentredText(512, 208, text, won ? MakeColor(120, 255, 120) : MakeColor(200, 200, 255), MakeColor(0, 0, 0));
    SetDefaultFontSize(15);
}

// "Press Space" wherever the machine waits for it, blinking twice a second.
void DrawSpacePrompt(bool touch)
{
    if (!AsksForSpace()) return;
    const GameState& s = gameState;
    const bool challenge = s.slotState == kSlotStopping;
    const char* text = challenge ? (touch ? Tr("Space ボタンを連打！") : Tr("Space を連打！ (右クリック・Y ボタンも)"))
                                 : (touch ? Tr("Space ボタンで倍率を止める！") : Tr("Space で倍率を止める！ (右クリック・Y ボタンも)"));
    SetDefaultFontSize(30);
    const int width = TextWidth(text);
    // Frames 0 to 4 are bright, 5 to 9 dark, and so on. The count moves with the rules, so the
    // blinking stops when they do.
    const bool lit = (g_hints.ruleFrames / 5) % 2 == 0;
    DrawBox(512 - width / 2 - 16, 516, width + 32, 44, 0, 0, 0, 170);
    DrawCentredText(512, 523, text, lit ? MakeColor(255, 255, 80) : MakeColor(255, 160, 40), MakeColor(0, 0, 0));
    SetDefaultFontSize(15);
}

void DrawCreditOut(bool touch)
{
    if (!IsCreditOutNoticeShown()) return;
    DrawBox(212, 250, 600, 150, 20, 0, 30, 215);
    SetDefaultFontSize(36);
    DrawCentredText(512, 270, Tr("メダルがなくなりました"), MakeColor(255, 120, 120), MakeColor(0, 0, 0));
    SetDefaultFontSize(22);
    DrawCentredText(512, 330, touch ? Tr("タップすると 500枚で もう一度遊べます") : Tr("Enter・クリック・A ボタンで 500枚から もう一度"),
                    MakeColor(255, 255, 255), MakeColor(0, 0, 0));
    SetDefaultFontSize(16);
    DrawCentredText(512, 366, Tr("(台のメダルはそのまま、スロットもそのまま続きます)"), MakeColor(200, 200, 220), 0);
    SetDefaultFontSize(15);
}

void DrawInactive()
{
    DrawBox(262, 300, 500, 110, 0, 0, 0, 200);
    SetDefaultFontSize(35);
    DrawCentredText(512, 316, Tr("一時停止中"), MakeColor(255, 255, 255), MakeColor(0, 0, 0));
    SetDefaultFontSize(20);
    DrawCentredText(512, 366, Tr("ウィンドウに戻ると再開します"), MakeColor(255, 255, 255), MakeColor(0, 0, 0));
    SetDefaultFontSize(15);
}

}  // namespace

// Forgets all that was observed but keeps the player's choice to show hints. With `observed` false
// again, the next frame only stores its values, so a jump to another game state is not taken for a
// win.
void ResetHints()
{
    const bool shown = g_hints.shown;
    g_hints = Hints{};
    g_hints.shown = shown;
}

// The order matters: the counters run down first, so a popup set in this frame keeps its full 60;
// then the old values are compared; last, the new ones replace them.
void ObserveRuleFrame()
{
    Hints& h = g_hints;
    const GameState& s = gameState;
    h.ruleFrames += 1;
    if (h.popup.framesLeft > 0) h.popup.framesLeft -= 1;
    if (h.outcomeFrames > 0) h.outcomeFrames -= 1;
    // With a queue going from 30 to 48 while 2 medals came out, 20 were won. From 30 to 28 with 2
    // out, the sum is 0 and no popup starts.
    if (h.observed) {
        // What the frame queued: the queue's growth and what it released meanwhile.
        const int paid = s.payoutQueue - h.payoutBefore + static_cast<int>(gameWork.stats.payoutMedals - h.spawnedBefore);
        // A result's feed (20, 50; 1000 after the jackpot), not the tenth of
        // a medal every medal adds.
        const float growth = s.jackpotAccumulator - h.accumulatorBefore;
        // A feed of 20 that comes with three medals grows the pool by 20.3 and is shown as 20.
        // Growth under 5, or a pool that shrinks, counts as none.
        const int fed = growth >= 5 ? static_cast<int>(growth + 0.5f) : 0;
        if (paid > 0 || fed > 0) {
            // A win that comes while the popup still shows is added to it and starts its time
            // again: 10 medals and then 20 read as 30. Once it has run out, the sums begin from
            // zero.
            const bool fresh = h.popup.framesLeft <= 0;
            h.popup.medals = (fresh ? 0 : h.popup.medals) + std::max(paid, 0);
            h.popup.jackpotFeed = (fresh ? 0 : h.popup.jackpotFeed) + std::max(fed, 0);
            h.popup.framesLeft = kPopupFrames;
        }
        // The challenge ends from its pressing stage: the reel stops on its
        // symbol (won) or one short of it (the class becomes a loss).
        if (s.slotState == kSlotStopping && s.slotPresentation == kPresentChallenge &&
            h.stageBefore == kChallengeStagePressing && s.slotStage != kChallengeStagePressing) {
            h.outcome = s.slotClass >= 0 ? ChallengeOutcome::Won : ChallengeOutcome::Lost;
            h.outcomeFrames = kOutcomeFrames;
        }
    }
    // One frame with credit starts the count over, so only an unbroken run of 40 brings the
    // notice.
    h.creditOutFrames = IsCreditOut() ? h.creditOutFrames + 1 : 0;
    h.payoutBefore = s.payoutQueue;
    h.spawnedBefore = gameWork.stats.payoutMedals;
    h.accumulatorBefore = s.jackpotAccumulator;
    h.stageBefore = s.slotStage;
    h.observed = true;
}

// Acts only while the notice is shown. It gives no medals itself; the choice is reported to the
// caller through the ScreenStep.
ScreenStep StepHints()
{
    if (!IsCreditOutNoticeShown()) return ScreenStep{};
    const InputSnapshot& p = GetInputSnapshot();
    // Alt+Enter switches full screen, so Enter with either Alt held is not an answer.
    const bool alt = p.Held(kVkLeftAlt) || p.Held(kVkRightAlt);
    const bool chosen = (p.keyPressed[kVkReturn] && !alt) || (p.pointerPressed & kPointerButtonLeft) ||
                        ((p.padPressed >> kPadButtonA) & 1u);
    if (!chosen) return ScreenStep{};
    // Hides the notice at once. Should the credit still be out, it comes back after another 40
    // rule frames.
    g_hints.creditOutFrames = 0;
    return ScreenStep{true, true, true};
}

void SetHintsShown(bool shown)
{
    g_hints.shown = shown;
}

void DrawHints(bool paused, bool inactive, bool touch)
{
    if (HintsOn()) {
        DrawLabels();
        DrawPopup();
        DrawOutcome();
        if (!paused) DrawSpacePrompt(touch);
    }
    // Drawn even with the hints switched off, because StepHints waits for the answer whatever that
    // setting is.
    DrawCreditOut(touch);
    if (inactive && HintsOn()) DrawInactive();
}

// The amounts stay in place after the popup has ended, so framesLeft tells whether they are still
// on show.
WinPopup GetWinPopup()
{
    return g_hints.popup;
}

ChallengeOutcome GetChallengeOutcome()
{
    // The last outcome is not erased when its time is up; the frame counter decides whether it
    // still counts.
    return g_hints.outcomeFrames > 0 ? g_hints.outcome : ChallengeOutcome::None;
}

bool IsCreditOutNoticeShown()
{
    // The count does not look at the phase, so the phase is tested here to keep the notice out of
    // everything but play.
    return g_hints.creditOutFrames >= kCreditOutFrames && gameWork.gamePhase == kGamePhasePlaying;
}
