// Tests of the frame loop's fixed schedule.
#include "game/frame.h"

#include <gtest/gtest.h>

namespace {

TEST(FramePaceTest, FramesKeepAFixedFiftyMillisecondScheduleAndStartAgainWhenLate)
{
    struct Case {
        int32_t periodStart, now;
        FramePace want;
    };
    const Case cases[] = {
        {1000, 1030, {20, 1050}},                 // on time: wait for the period's end
        {1000, 1050, {0, 1050}},                  // exactly at it
        {1000, 1051, {0, 1051}},                  // late: the schedule starts again from now
        {1000, 1900, {0, 1900}},                  // very late: no racing to catch up
        {0x7FFFFFF0, 5, {29, 34}},                // across the clock's wrap
    };
    for (const Case& c : cases) {
        const FramePace got = PaceFrame(c.periodStart, c.now);
        EXPECT_EQ(got.wait, c.want.wait) << c.periodStart << " " << c.now;
        EXPECT_EQ(got.nextPeriodStart, c.want.nextPeriodStart) << c.periodStart << " " << c.now;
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

}  // namespace
