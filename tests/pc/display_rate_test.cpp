// The display's rate as both hosts count with it: 2997 frames in 50 seconds, floors exact over
// long runs, and the frames' shares of a count adding up to the whole.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/timer.h"

namespace {

struct CountCase {
    std::uint64_t frames;
    std::uint64_t perSecond;
    std::uint64_t count;
};

TEST(DisplayRate, FramesToCountIsTheFloorOfTheExactFraction) {
    const CountCase cases[] = {
        {0, 44100, 0},
        {1, 44100, 735}, // 44100 / 59.94 = 735.7
        {2997, 1, 50},   // 50 s exactly
        {2996, 1, 49},   // a frame short of it
        {5994, 1, 100},
        {60, 1, 1},                          // 1.001 s
        {1, 22050, 367},                     // 367.9
        {2997 * 72, 48000, 48000 * 50 * 72}, // an hour: no drift
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(displayFramesToCount(c.frames, c.perSecond), c.count)
            << c.frames << " frames at " << c.perSecond;
    }
    EXPECT_DOUBLE_EQ(kDisplayRefreshHz, 59.94);
}

TEST(DisplayRate, FrameSharesAddUpToTheWhole) {
    for (const std::uint64_t perSecond : {1u, 8000u, 22050u, 44100u, 48000u}) {
        std::uint64_t sum = 0;
        for (std::uint64_t frame = 1; frame <= 2997; ++frame) {
            const std::uint64_t share = displayFrameShare(frame, perSecond);
            EXPECT_LE(share, perSecond / 59 + 1) << frame;
            sum += share;
        }
        EXPECT_EQ(sum, perSecond * 50) << perSecond;
    }
    EXPECT_EQ(displayFrameShare(0, 44100), 0u);
}

} // namespace
