// Tests of the frame loop's fixed schedule and of the display frames drawn
// between rule frames.
#include "game/rules/frame.h"
#include "game/shell/pacing.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(FramePaceTest, FramesKeepAFixedFiftyMillisecondScheduleAndStartAgainWhenLate)
{
    struct Case {
        int32_t periodStart, now;
        FramePace want;
    };
    const Case cases[] = {
        {1000, 1030, {20, 1050, false}},          // on time: wait for the period's end
        {1000, 1050, {0, 1050, false}},           // exactly at it
        {1000, 1051, {0, 1051, true}},            // late: the schedule starts again from now
        {1000, 1900, {0, 1900, true}},            // very late: no racing to catch up
        {0x7FFFFFF0, 5, {29, 34, false}},         // across the clock's wrap
    };
    for (const Case& c : cases) {
        const FramePace got = PaceFrame(c.periodStart, c.now);
        EXPECT_EQ(got.wait, c.want.wait) << c.periodStart << " " << c.now;
        EXPECT_EQ(got.nextPeriodStart, c.want.nextPeriodStart) << c.periodStart << " " << c.now;
        EXPECT_EQ(got.overran, c.want.overran) << c.periodStart << " " << c.now;
    }
    // Frames whose work, present and pump take 44 ms still end 50 ms apart:
    // the present no longer comes on top of the wait.
    int32_t periodStart = 0, now = 0;
    for (int frame = 0; frame < 100; ++frame) {
        now += 40;                                 // pump, steps, drawing
        const FramePace pace = PaceFrame(periodStart, now);
        now += pace.wait;
        EXPECT_EQ(now, (frame + 1) * 50);
        periodStart = pace.nextPeriodStart;
        now += 4;                                  // the present
    }
}

// The figure drawn in the corner: the schedule's 20.0 before the first
// sample (a short run is never shown the 1000.0 of an unmeasured frame),
// then each sample's frame, the one after every 60-frame boundary.
TEST(FrameRateTest, TheFigureIsTheSchedulesUntilAFrameIsMeasured)
{
    FrameRateSample rate;
    int32_t periodStart = 1000;
    for (int frame = 0; frame < 61; ++frame, periodStart += kFrameMilliseconds) {
        EXPECT_DOUBLE_EQ(rate.Figure(periodStart), 20.0) << frame;
    }
    for (int frame = 0; frame < 60; ++frame, periodStart += 100) rate.Figure(periodStart);   // slow frames
    EXPECT_DOUBLE_EQ(rate.Figure(periodStart), 10.0);
}

// As many display frames per rule frame as the display's refresh allows,
// each presented at its share of the 50 ms period; an unknown refresh is
// taken as 60 Hz, and a display faster than 144 Hz is capped.
TEST(DisplayFramesTest, ARuleFrameIsShownInAsManyFramesAsTheDisplayRefreshes)
{
    const struct {
        int refresh, frames;
    } cases[] = {{0, 3}, {60, 3}, {59, 3}, {75, 4}, {120, 6}, {144, 7}, {240, 7}, {30, 2}, {20, 1}, {10, 1}, {-5, 3}};
    for (const auto& c : cases) EXPECT_EQ(DisplayFramesPerRuleFrame(c.refresh), c.frames) << c.refresh;
    EXPECT_EQ(DisplayFrameTime(1, 3), 16);
    EXPECT_EQ(DisplayFrameTime(2, 3), 33);
    EXPECT_EQ(DisplayFrameTime(3, 3), 50);   // the last: the period's end, as a single drawing
    EXPECT_EQ(DisplayFrameTime(1, 1), 50);
}

// A frame before the last is drawn only when it can be presented by its
// time; a machine whose frame costs more than a display frame's share draws
// the last alone, once per rule frame.
TEST(DisplayFramesTest, FramesThatCannotBeShownInTimeAreLeftOut)
{
    const struct {
        int k, frames;
        int32_t elapsed, cost;
        bool fits;
    } cases[] = {
        {1, 3, 2, 5, true},      // a light frame early in the period
        {1, 3, 2, 14, true},     // just in time for 16 ms
        {1, 3, 2, 15, false},
        {2, 3, 20, 10, true},
        {2, 3, 30, 10, false},   // late for 33 ms: the next one is tried
        {3, 3, 0, 0, false},     // the last is always drawn, never asked
        {1, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayFrameFits(c.k, c.frames, c.elapsed, c.cost), c.fits) << c.k << "/" << c.frames << " " << c.elapsed << " " << c.cost;
    }
    // A frame costing 40 ms (a full table on a software renderer) over a run
    // of periods: only the last frame of each period is drawn.
    DisplayFrameCost cost;
    int drawn = 0;
    for (int period = 0; period < 20; ++period) {
        for (int k = 1; k <= 3; ++k) {
            if (k < 3 && !DisplayFrameFits(k, 3, 1, static_cast<int32_t>(cost.ms))) continue;
            cost.Measured(40);
            drawn += 1;
        }
    }
    EXPECT_EQ(drawn, 20 + 1);   // one in-between frame before the cost was known
}

// Periods that overrun: which rule frames are then drawn alone. Each case is
// a run of periods, '!' one that overran, '.' one on time; the frames between
// are allowed again only after the leaving-out (1 s, doubling while periods
// overrun soon after they came back, 1 s again once they kept the pace).
TEST(DisplayFramesTest, AnOverrunPeriodLeavesTheFramesBetweenOutForAWhile)
{
    auto aloneAfter = [](const std::string& periods) {
        DisplayFrameBackoff backoff;
        for (const char c : periods) backoff.RuleFrame(c == '!');
        int alone = 0;
        while (!backoff.Allows() && alone < 10000) {
            backoff.RuleFrame(false);
            alone += 1;
        }
        return alone;
    };
    const std::string onTime(150, '.');
    struct Case {
        std::string periods;
        int alone;   // further rule frames drawn alone
    };
    const Case cases[] = {
        {"", 0},
        {"....", 0},
        {"!", 20},
        {"!" + std::string(10, '.'), 10},                      // still within the first second
        {"!" + std::string(20, '.') + "!", 40},                // again at once: doubled
        {"!" + std::string(20, '.') + "!" + std::string(40, '.') + "!", 80},
        {"!" + std::string(20, '.') + onTime + "!", 20},       // kept the pace since: 1 s again
    };
    for (const Case& c : cases) EXPECT_EQ(aloneAfter(c.periods), c.alone) << c.periods;
    // It never leaves them out longer than 32 s.
    DisplayFrameBackoff backoff;
    for (int i = 0; i < 20; ++i) {
        backoff.RuleFrame(true);
        while (!backoff.Allows()) backoff.RuleFrame(false);
    }
    EXPECT_EQ(backoff.length, DisplayFrameBackoff::kLongest);
}

// The pacer reads each period's end once: a period that is on time until its
// draws are handed over and late after (the handing over took the time) both
// starts the schedule again and leaves the frames between out, and one on
// time does neither; a period drawn alone tells the backoff nothing.
TEST(FramePacerTest, OneReadingAtThePeriodsEndDecidesTheScheduleAndTheBackoffAlike)
{
    struct Case {
        const char* name;
        int32_t endsAt;   // into the period, when its end is read
        int frames;
        int32_t wait, nextStart;
        bool framesBetween;   // drawn in the next period
    };
    const Case cases[] = {
        {"on time", 48, 3, 2, 1050, true},
        {"late at the end", 51, 3, 0, 1051, false},
        {"late, drawn alone", 70, 1, 0, 1070, true},
    };
    for (const Case& c : cases) {
        FramePacer pacer(3, 1000);
        EXPECT_TRUE(pacer.Draws(1, 3, 1000)) << c.name;
        const FramePace pace = pacer.EndPeriod(1000 + c.endsAt, c.frames);
        EXPECT_EQ(pace.wait, c.wait) << c.name;
        EXPECT_EQ(pacer.PeriodStart(), c.nextStart) << c.name;
        EXPECT_EQ(pacer.Backoff().Allows(), c.framesBetween) << c.name;
        EXPECT_EQ(pacer.Draws(1, 3, c.nextStart), c.framesBetween) << c.name;
    }
    // A display frame is drawn only when it can be presented by its time.
    FramePacer pacer(3, 0);
    pacer.Measured(10);
    EXPECT_TRUE(pacer.Draws(1, 3, 6));     // 6 + 10 <= 16
    EXPECT_FALSE(pacer.Draws(1, 3, 7));    // 7 + 10 > 16
    EXPECT_EQ(pacer.Frames(false), 1);     // standing still: the last alone
    EXPECT_EQ(pacer.Frames(true), 3);
}

// A scripted machine on a virtual clock: a draw costs 4 ms, handing the
// draws to the driver 1 ms (or what the script gives a period's last frame),
// a present 1 ms; a wait ends at its time.
class ScriptedMachine : public PeriodSteps {
public:
    struct Shown {
        int period, k;
        int32_t at;
    };
    int32_t now = 1000;
    int period = 0;
    std::map<int, int32_t> lastSubmitMs;   // period -> the handing over of its last frame
    std::vector<Shown> shown;

    int32_t PeriodClock() override { return now; }
    void PeriodWait(int32_t since, int32_t ms) override { now = std::max(now, since + ms); }
    bool PeriodDraw(int k, int frames) override
    {
        now += 4;
        drawing_ = k;
        last_ = k == frames;
        return true;
    }
    void PeriodSubmit() override { now += last_ && lastSubmitMs.count(period) ? lastSubmitMs[period] : 1; }
    void PeriodPresent() override
    {
        shown.push_back(Shown{period, drawing_, now});
        now += 1;
    }

private:
    int drawing_ = 0;
    bool last_ = false;
};

// The loop's periods played whole, three display frames each: a period whose
// end is read exactly on time keeps both the schedule and the frames between;
// one read a millisecond late starts the schedule again from that reading
// and draws the next 20 periods' last frames alone, and nothing else moves.
TEST(FramePacerTest, ThePeriodsPlayedWholeKeepTheScheduleAndTheFramesBetweenInAgreement)
{
    constexpr int kOnTheDot = 30, kLate = 50, kPeriods = 100;
    ScriptedMachine machine;
    machine.lastSubmitMs[kOnTheDot] = 12;   // the end read at 50 ms into the period
    machine.lastSubmitMs[kLate] = 13;       // at 51 ms
    FramePacer pacer(3, machine.now);
    std::vector<int32_t> starts;
    for (int p = 0; p < kPeriods; ++p) {
        machine.period = p;
        starts.push_back(pacer.PeriodStart());
        ASSERT_TRUE(PlayPeriod(pacer, 1, 3, machine));
    }
    starts.push_back(pacer.PeriodStart());
    std::map<int, std::vector<ScriptedMachine::Shown>> byPeriod;
    for (const ScriptedMachine::Shown& s : machine.shown) byPeriod[s.period].push_back(s);
    for (int p = 0; p < kPeriods; ++p) {
        SCOPED_TRACE("period " + std::to_string(p));
        const int32_t start = starts[static_cast<size_t>(p)];
        EXPECT_EQ(starts[static_cast<size_t>(p) + 1] - start, p == kLate ? 51 : 50);
        const bool alone = p > kLate && p <= kLate + DisplayFrameBackoff::kShortest;
        const std::vector<ScriptedMachine::Shown>& shown = byPeriod[p];
        ASSERT_EQ(shown.size(), alone ? 1u : 3u);
        for (const ScriptedMachine::Shown& s : shown) {
            const int32_t due = s.k == 3 ? (p == kLate ? 51 : 50) : DisplayFrameTime(s.k, 3);
            EXPECT_EQ(s.at - start, due) << "display frame " << s.k;
        }
        EXPECT_EQ(shown.back().k, 3);
    }
}

TEST(DisplayFramesTest, TheCostBelievesALongFrameAtOnceAndShortOnesSlowly)
{
    DisplayFrameCost cost;
    cost.Measured(10);
    EXPECT_DOUBLE_EQ(cost.ms, 10);
    cost.Measured(30);
    EXPECT_DOUBLE_EQ(cost.ms, 30);
    cost.Measured(10);
    EXPECT_DOUBLE_EQ(cost.ms, 28);
    for (int i = 0; i < 100; ++i) cost.Measured(10);
    EXPECT_NEAR(cost.ms, 10, 0.01);
}

// The corner's figure: the rule rate until 60 rule frames are counted, then
// that rate times the display frames each was shown in.
TEST(DisplayFramesTest, TheDisplayFigureCountsTheFramesShownPerRuleFrame)
{
    DisplayRateSample rate;
    for (int frame = 0; frame < 59; ++frame) {
        rate.RuleFrame();
        for (int k = 0; k < 3; ++k) rate.Shown();
        EXPECT_DOUBLE_EQ(rate.Figure(20.0), 20.0) << frame;
    }
    rate.RuleFrame();   // the 60th: 177 shown in the 59 counted so far, with none in this one yet
    EXPECT_DOUBLE_EQ(rate.Figure(20.0), 20.0 * 177 / 60);
    for (int frame = 0; frame < 60; ++frame) {
        for (int k = 0; k < 3; ++k) rate.Shown();
        rate.RuleFrame();
    }
    EXPECT_DOUBLE_EQ(rate.Figure(20.0), 60.0);
}

}  // namespace
