// pacing.h - the frame loop's schedule: the 50 ms periods of the rule
// frames, the display frames between them, and the figures in the corner.
#pragma once

#include <cstdint>

#include "game/rules/frame.h"

// The frame loop's fixed schedule: each frame's period begins 50 ms after the
// last one's, so the present and the message pump fit inside the period; a
// frame that ran past its period's end starts the schedule again from now
// (no racing to catch up). Times on the 31-bit millisecond clock.
struct FramePace {
    int32_t wait;              // milliseconds to the end of the period (0 when late)
    int32_t nextPeriodStart;
    bool overran;              // the period ran past its end: the schedule starts again from now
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

// The frame loop's pace over each rule frame's period: how many display
// frames it is shown in, which of those before the last are drawn, and the
// period's end. The end is read once (EndPeriod, after the frame's draws
// were handed to the driver), and that one reading gives both the schedule's
// next period and whether this one overran, for the display frames' backoff
// alike: the two never disagree.
class FramePacer {
public:
    FramePacer(int smoothFrames, int32_t now) : smoothFrames_(smoothFrames), periodStart_(now) {}
    int32_t PeriodStart() const { return periodStart_; }
    // The display frames of this period: the smooth ones while the machine
    // moves, the last alone while it stands still.
    int Frames(bool moving) const { return moving ? smoothFrames_ : 1; }
    // Display frame k of `frames`, before the last, is drawn when the backoff
    // allows it and it can be presented by its time from `now`.
    bool Draws(int k, int frames, int32_t now) const;
    int32_t ElapsedAt(int32_t now) const;   // into the period
    void Measured(double frameMs) { cost_.Measured(frameMs); }   // a display frame drawn and presented
    // The period ends at `now`: the wait to its end and the next period's
    // start; a period of more than one display frame tells the backoff
    // whether it overran.
    FramePace EndPeriod(int32_t now, int frames);
    const DisplayFrameBackoff& Backoff() const { return backoff_; }

private:
    int smoothFrames_;
    int32_t periodStart_;
    DisplayFrameCost cost_;
    DisplayFrameBackoff backoff_;
};

// One period's display frames as the frame loop plays them; the drawing,
// the clock and the waits are the caller's (the game's loop: the machine on
// the screen and the system clock; a test: a scripted machine on a virtual
// clock).
class PeriodSteps {
public:
    virtual int32_t PeriodClock() = 0;
    virtual void PeriodWait(int32_t since, int32_t ms) = 0;   // until ms after since
    // Display frame k of `frames` drawn (the screen cleared first when k > 1);
    // false: the period stops here, nothing more drawn or presented.
    virtual bool PeriodDraw(int k, int frames) = 0;
    virtual void PeriodSubmit() = 0;    // the draws handed to the driver before the wait
    virtual void PeriodPresent() = 0;

protected:
    ~PeriodSteps() = default;
};

// Plays display frames first .. frames of the pacer's period: each before
// the last only where the pacer lets it (Draws), presented at its time
// (DisplayFrameTime); the last at the period's end, which the pacer reads
// once (EndPeriod). False when PeriodDraw stopped the period.
bool PlayPeriod(FramePacer& pacer, int first, int frames, PeriodSteps& steps);
