// pacing.cpp - the frame loop's schedule and figures.
#include "game/shell/pacing.h"

#include <algorithm>

// Schedules the periods of the frame loop and decides which in-between display frames are drawn.
// PlayPeriod drives one period through the caller's PeriodSteps, asking the pacer before each
// early frame and feeding the measured cost back for later decisions. EndPeriod must come once per
// completed period, since it moves the start that all elapsed times are measured from.
FramePace PaceFrame(int32_t periodStart, int32_t now)
{
    const int32_t elapsed = static_cast<int32_t>((static_cast<uint32_t>(now) - static_cast<uint32_t>(periodStart)) & 0x7FFFFFFFu);
    if (elapsed > kFrameMilliseconds) return FramePace{0, now, true};
    return FramePace{kFrameMilliseconds - elapsed, (periodStart + kFrameMilliseconds) & 0x7FFFFFFF, false};
}

double FrameRateSample::Figure(int32_t periodStart)
{
    // sample has two roles: at the 60-frame boundary it holds a period start, and here, one call
    // later, it becomes a length.
    if (frames == 0) sample = (periodStart - sample) & 0x7FFFFFFF;
    const double figure = 1000.0 / (sample != 0 ? sample : 1);
    frames += 1;
    if (frames == 60) {
        sample = periodStart;
        frames = 0;
    }
    return figure;
}

int DisplayFramesPerRuleFrame(int refreshRate)
{
    const int rate = refreshRate <= 0 ? 60 : refreshRate > kLargestDisplayRate ? kLargestDisplayRate : refreshRate;
    // Rounds to nearest: 60 Hz gives 3500 / 1000 = 3, 144 Hz gives 7700 / 1000 = 7.
    const int frames = (rate * kFrameMilliseconds + 500) / 1000;
    return frames < 1 ? 1 : frames;
}

int32_t DisplayFrameTime(int k, int frames)
{
    return kFrameMilliseconds * k / frames;
}

bool DisplayFrameFits(int k, int frames, int32_t elapsed, int32_t cost)
{
    return k < frames && elapsed + cost <= DisplayFrameTime(k, frames);
}

void DisplayFrameBackoff::RuleFrame(bool overran)
{
    if (left > 0) {
        if (--left == 0) sinceBack = 0;
        return;
    }
    // Stops at kSoon + 1, enough to mean "not soon", so a long run cannot overflow it.
    if (sinceBack <= kSoon) sinceBack += 1;
    if (!overran) return;
    // Repeated early overruns give 20, 40, 80 and so on up to 640.
    length = sinceBack <= kSoon ? std::min(length * 2, kLongest) : kShortest;
    left = length;
}

void DisplayRateSample::RuleFrame()
{
    ruleFrames += 1;
    if (ruleFrames < 60) return;
    perRuleFrame = shown / 60.0;
    ruleFrames = 0;
    shown = 0;
}

int32_t FramePacer::ElapsedAt(int32_t now) const
{
    return static_cast<int32_t>((static_cast<uint32_t>(now) - static_cast<uint32_t>(periodStart_)) & 0x7FFFFFFFu);
}

bool FramePacer::Draws(int k, int frames, int32_t now) const
{
    return backoff_.Allows() && DisplayFrameFits(k, frames, ElapsedAt(now), static_cast<int32_t>(cost_.ms));
}

FramePace FramePacer::EndPeriod(int32_t now, int frames)
{
    const FramePace pace = PaceFrame(periodStart_, now);
    // Single-frame periods leave the backoff untouched, so its countdown pauses while they last.
    if (frames > 1) backoff_.RuleFrame(pace.overran);
    periodStart_ = pace.nextPeriodStart;
    return pace;
}

bool PlayPeriod(FramePacer& pacer, int first, int frames, PeriodSteps& steps)
{
    const auto since = [&steps](int32_t start) {
        return static_cast<int32_t>((static_cast<uint32_t>(steps.PeriodClock()) - static_cast<uint32_t>(start)) & 0x7FFFFFFFu);
    };
    for (int k = first; k <= frames; ++k) {
        // The last frame is exempt, so a period reaches EndPeriod however late it runs.
        if (k < frames && !pacer.Draws(k, frames, steps.PeriodClock())) continue;
        const int32_t drawStart = steps.PeriodClock();
        if (!steps.PeriodDraw(k, frames)) return false;
        const int32_t drawn = since(drawStart);
        steps.PeriodSubmit();
        if (k == frames) {
            const int32_t now = steps.PeriodClock();
            steps.PeriodWait(now, pacer.EndPeriod(now, frames).wait);
        } else {
            steps.PeriodWait(pacer.PeriodStart(), DisplayFrameTime(k, frames));
        }
        const int32_t presentStart = steps.PeriodClock();
        steps.PeriodPresent();
        // The wait is left out; counting it would inflate the cost and suppress early frames.
        pacer.Measured(drawn + since(presentStart));
    }
    return true;
}
