#pragma once
// The programmable interval timer, as the sound kit programs it, and the display's timing.
#include <cstdint>
#include <ratio>

constexpr std::uint32_t kTimerInputHz = 1193182; // PIT input clock
// The virtual display's vertical refresh (VGA 640x480), 59.94 Hz exactly: 2997 frames in 50 s.
// Hosts count frames, samples and seconds with the fraction, so long runs never drift.
using DisplayRefreshHz = std::ratio<2997, 50>;
constexpr double kDisplayRefreshHz =
    static_cast<double>(DisplayRefreshHz::num) / DisplayRefreshHz::den;
// One frame of the virtual display, in whole PIT counts (what the frame-sync measurement returns).
constexpr std::uint16_t kDisplayPeriodTimerCounts =
    kTimerInputHz * DisplayRefreshHz::den / DisplayRefreshHz::num;
static_assert(kDisplayPeriodTimerCounts == 19906);

// floor(frames * perSecond / refresh): how much of a per-second count (sound frames, seconds)
// the display's first frames take, exact over any run.
constexpr std::uint64_t displayFramesToCount(std::uint64_t frames, std::uint64_t perSecond) {
    return frames * perSecond * DisplayRefreshHz::den / DisplayRefreshHz::num;
}
// The part of a per-second count that display frame n (from 1) takes; the parts of frames 1 to
// n add up to displayFramesToCount(n). 0 for frame 0.
constexpr std::uint64_t displayFrameShare(std::uint64_t frame, std::uint64_t perSecond) {
    return frame == 0 ? 0
                      : displayFramesToCount(frame, perSecond) -
                            displayFramesToCount(frame - 1, perSecond);
}

// The kit synchronises IRQ 0 to the display: from then on the host raises IRQ 0 once per frame.
void timerSynchroniseToDisplay(std::uint16_t periodTimerCounts);
// Back to the BIOS's own rate: the host raises no more frame interrupts.
void timerRestoreDefault();
bool timerSynchronised();
