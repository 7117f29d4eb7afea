/*
 * Checks the arithmetic that turns host time into display frames at 59.94 Hz, and the rule for how
 * many timer ticks the program is owed. The timeline tests fix an epoch and convert frame numbers
 * to deadlines and back, so no real clock is read. The planner tests feed in frame numbers by
 * hand: start comes first, then reports of who used the time, then takeTick until it gives
 * nothing.
 */
#include "host/shared/display_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

FrameTimeline timelineAt(HostClock::time_point epoch) {
    FrameTimeline timeline;
    timeline.epoch = epoch;
    return timeline;
}

TEST(FrameTimeline, FramesStartOnAbsoluteDeadlines) {
    const FrameTimeline timeline = timelineAt(HostClock::time_point{} + 12345s);
    // A day and a half of frames as well, where a period added up frame by frame would drift.
    for (std::int64_t frame : {0LL, 1LL, 2LL, 59LL, 60LL, 2997LL, 1'000'000LL, 7'767'000LL}) {
        SCOPED_TRACE(frame);
        const HostClock::time_point start = timeline.frameStart(frame);
        EXPECT_EQ(timeline.frameAt(start), frame);
        // A start is rounded up to a whole nanosecond, so it is the first instant inside its frame
        // and one nanosecond earlier still belongs to the frame before. For frame 0 that is frame
        // -1.
        EXPECT_EQ(timeline.frameAt(start - 1ns), frame - 1);
        EXPECT_LT(timeline.phaseAt(start), 1e-7); // within the nanosecond the start rounds up to
    }
    // 2997 frames of 59.94 Hz are exactly 50 seconds.
    EXPECT_EQ(timeline.frameStart(2997) - timeline.epoch, HostClock::duration(50s));
    // 7,767,000 * 50 / 2997 s is 129,579,579,579,579.58 ns, which rounds up to the value ending in
    // 580.
    EXPECT_EQ(timeline.frameStart(7'767'000) - timeline.epoch,
              HostClock::duration(129'579'579'579'580ns));
}

TEST(FrameTimeline, PhaseRunsFromZeroToOneWithinAFrame) {
    const FrameTimeline timeline = timelineAt(HostClock::time_point{} + 1s);
    const HostClock::time_point start = timeline.frameStart(100);
    const auto period = timeline.frameStart(101) - start;
    EXPECT_NEAR(timeline.phaseAt(start + period / 2), 0.5, 1e-6);
    EXPECT_NEAR(timeline.phaseAt(start + period * 96 / 100), 0.96, 1e-6);
    const double last = timeline.phaseAt(timeline.frameStart(101) - 1ns);
    EXPECT_LT(last, 1.0);
    EXPECT_GT(last, 0.999);
    // Before the epoch the frame number rounds down, not toward zero, which would give 0 here.
    EXPECT_EQ(timeline.frameAt(timeline.epoch - 1ns), -1);
}

enum class Step { ProgramReturned, HostWaited };

struct PlannerCase {
    const char* name;
    std::vector<std::pair<Step, std::int64_t>> steps; // from a start at frame 0
    int ticks;                                        // what takeTick then gives, in all
};

// Only hostWaited adds ticks, counted from the last frame seen by either call: busy to 4, then
// waited to 5, owes 5 - 4 = 1. A later programReturned moves that frame on but leaves owed ticks
// alone, and a long gap is capped at 3.
const std::vector<PlannerCase> kPlannerCases = {
    {"nothing passed", {{Step::ProgramReturned, 0}}, 0},
    {"the host waited one frame", {{Step::HostWaited, 1}}, 1},
    {"the program was busy five frames: not made up", {{Step::ProgramReturned, 5}}, 0},
    {"a present blocked across two boundaries: both owed", {{Step::HostWaited, 2}}, 2},
    {"busy, then the host waited for the next boundary",
     {{Step::ProgramReturned, 4}, {Step::HostWaited, 5}},
     1},
    {"owed from a present, then busy: the owed tick stays",
     {{Step::HostWaited, 2}, {Step::ProgramReturned, 6}},
     2},
    {"the machine slept: a short burst only", {{Step::HostWaited, 100'000}}, 3},
    {"a frame already seen is not counted again",
     {{Step::HostWaited, 3}, {Step::ProgramReturned, 3}, {Step::HostWaited, 3}},
     3},
};

TEST(TickPlanner, OwesTicksForHostTimeButDoesNotMakeUpBusyFrames) {
    for (const PlannerCase& c : kPlannerCases) {
        SCOPED_TRACE(c.name);
        TickPlanner planner;
        planner.start(0);
        for (const auto& [step, frame] : c.steps) {
            if (step == Step::ProgramReturned) {
                planner.programReturned(frame);
            } else {
                planner.hostWaited(frame);
            }
        }
        int ticks = 0;
        while (planner.takeTick()) {
            ++ticks;
        }
        EXPECT_EQ(ticks, c.ticks);
        // The boundary follows the last frame reported, not the ticks owed: after the sleep case
        // it is 100,001 although only 3 ticks were given. Reading back() needs every case to have
        // a step.
        EXPECT_EQ(planner.nextBoundary(), c.steps.back().second + 1);
    }
}

TEST(TickPlanner, SteadyWaitingGivesOneTickPerFrame) {
    TickPlanner planner;
    planner.start(10);
    for (std::int64_t frame = 11; frame <= 20; ++frame) {
        planner.programReturned(frame - 1);
        EXPECT_FALSE(planner.takeTick());
        EXPECT_EQ(planner.nextBoundary(), frame);
        planner.hostWaited(frame);
        EXPECT_TRUE(planner.takeTick());
        EXPECT_FALSE(planner.takeTick());
    }
}

} // namespace
