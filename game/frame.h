// frame.h - the game's steps within one pass of the frame loop.
//
// The frame loop (and the headless simulator, which runs the same steps
// without drawing or pacing) calls, per playing frame:
//   TakeFrameInput, StepPlayingFrame, DrawScene (or StepDrawnStates alone),
//   EndPlayingFrame.
#pragma once

#include <cstdint>

constexpr int kFrameMilliseconds = 50;   // the frame loop's period, and the simulator's frame on its clock

// The frame loop's fixed schedule: each frame's period begins 50 ms after the
// last one's, so the present and the message pump fit inside the period; a
// frame that ran past its period's end starts the schedule again from now
// (no racing to catch up). Times on the 31-bit millisecond clock.
struct FramePace {
    int32_t wait;              // milliseconds to the end of the period (0 when late)
    int32_t nextPeriodStart;
};
FramePace PaceFrame(int32_t periodStart, int32_t now);

// The frame-rate figure: 1000 divided by the length of the one frame that
// follows each 60-frame boundary. A frame's length is measured between the
// starts of its period and the next on the schedule, which is when frames
// are shown, not at some point of the work inside them. Until the first
// sample it is the schedule's own figure, 20.0 (a run shorter than 61 frames,
// a screenshot of a few seconds, never measures one).
struct FrameRateSample {
    int frames = 1;
    int32_t sample = kFrameMilliseconds;

    double Figure(int32_t periodStart);
};

// Display frames between rule frames: a rule frame is shown in `frames`
// display frames, the k-th (1..frames) at k/frames of the way from the rule
// frame before it, presented k/frames of the way through the 50 ms period;
// the last, the rule frame itself, at the period's end. As many as the
// display's refresh allows (60 Hz when it does not say, at most 144 Hz).
constexpr int kLargestDisplayRate = 144;
int DisplayFramesPerRuleFrame(int refreshRate);
int32_t DisplayFrameTime(int k, int frames);   // milliseconds into the period
// A display frame before the last is drawn only when it can be presented by
// its time: `elapsed` into the period now, a display frame costing `cost`.
// A machine that cannot draw faster than the rules draws the last alone.
bool DisplayFrameFits(int k, int frames, int32_t elapsed, int32_t cost);
// What one display frame costs, from the times measured: a longer one is
// believed at once, shorter ones bring it down slowly.
struct DisplayFrameCost {
    double ms = 0;
    void Measured(double frameMs) { ms = frameMs > ms ? frameMs : ms * 0.9 + frameMs * 0.1; }
};

// The rules' pace comes first: after a rule frame whose period overran (the
// time lost slows the machine), the display frames between rule frames are
// left out for a while, the last of each period drawn alone: 1 s, doubled
// each time a period overruns again soon after they came back (up to 32 s),
// 1 s again once they kept the pace for a while. A browser's graphics
// process or a busy machine can fall behind where the frame's own cost
// (DisplayFrameCost) does not show it.
struct DisplayFrameBackoff {
    static constexpr int kShortest = 20, kLongest = 640;   // rule frames
    static constexpr int kSoon = 100;                      // rule frames after they came back
    int left = 0;                 // rule frames still drawn alone
    int length = kShortest;       // of the last leaving-out
    int sinceBack = kSoon + 1;    // rule frames since the frames between came back

    void RuleFrame(bool overran);   // at each rule frame's period end
    bool Allows() const { return left == 0; }
};

// The display's figure: the rule frames' figure times the display frames
// shown per rule frame over the last 60 rule frames (1 until then).
struct DisplayRateSample {
    int ruleFrames = 0;
    int shown = 0;
    double perRuleFrame = 1;

    void Shown() { shown += 1; }
    void RuleFrame();
    double Figure(double ruleFigure) const { return ruleFigure * perRuleFrame; }
};

void EnterPlay();             // after the assets: start-up defaults, effect volume, music, playing
// The machine started again as a new run of the program would start it from
// its save: the record as it is with the start-up defaults (500 medals when
// the credit is out), the working values as at start, the sounds stopped and
// the music of the start. Recorded in a journal (JournalRestart).
void RestartMachine();
// The credit is out and nothing is left to come: no medal to pay, no spin in
// stock, the slot idle.
bool IsCreditOut();
const char* StartupMusic();   // the piece the saved state resumes with
void StepPlayingFrame();      // (resumed waits,) table, roulette ball, slot, payout, the F5 roulette test
// The state changes a playing frame's drawing makes, in the order the
// drawing makes them: the roulette disc's turn (after the disc is placed),
// the credit limit (before the credit digits), the trembling challenge
// picture's two random offsets, and the jackpot count-up (before its
// digits). DrawScene calls it before drawing, with what the drawing needs
// from it; the simulator calls it alone.
struct DrawnStates {
    float discAngleDrawn;        // the disc's angle before this frame's turn
    int challengeX, challengeY;  // the challenge picture's position, when it is shown
};
DrawnStates StepDrawnStates();
void EndPlayingFrame();      // test keys and the payout-queue floor
// The machine waits for Space: the press challenge, or the fever's multiplier roulette.
bool AsksForSpace();
