/*
 * Runs frameTick from inside the host's idle call, so waitFrame can be tested without a timer or a
 * second thread. The starting counts lie around the points where a sixteen-bit counter changes
 * sign or wraps.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "fake_host.h"
#include "input/frame_clock.h"

namespace {

class WaitFrame : public ::testing::TestWithParam<std::uint16_t> {
  protected:
    // The routine refers to a local of the test body, so it must not outlive the test.
    void TearDown() override { fakeHost().onIdle = nullptr; }
};

// The host ticks on its third idle call, so waitFrame must idle until the counter moves.
TEST_P(WaitFrame, ReturnsOnTheNextTickThroughHostIdle) {
    frameCount = GetParam();
    int calls = 0;
    fakeHost().onIdle = [&calls] {
        if (++calls == 3) {
            frameTick();
        }
    };
    fakeHost().idleCalls = 0;
    waitFrame();
    EXPECT_EQ(fakeHost().idleCalls, 3);
    EXPECT_EQ(frameCount, static_cast<std::uint16_t>(GetParam() + 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, WaitFrame, ::testing::Values(0, 1, 0x7FFF, 0xFFFE, 0xFFFF));

TEST(WaitFrame, TwoCallsTakeTwoTicks) {
    frameCount = 0xFFFF;
    fakeHost().onIdle = [] { frameTick(); };
    fakeHost().idleCalls = 0;
    waitFrame();
    waitFrame();
    fakeHost().onIdle = nullptr;
    EXPECT_EQ(fakeHost().idleCalls, 2);
    // The first tick takes 0xFFFF to 0, the second takes 0 to 1.
    EXPECT_EQ(frameCount, 1);
}

TEST(FrameTick, WrapsAtSixteenBits) {
    frameCount = 0xFFFF;
    frameTick();
    EXPECT_EQ(frameCount, 0);
}

} // namespace
