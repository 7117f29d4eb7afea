#pragma once
// The programmable interval timer, as the sound kit programs it, and the display's timing.
#include <cstdint>

constexpr std::uint32_t kTimerInputHz = 1193182; // PIT input clock
constexpr double kDisplayRefreshHz = 59.94;      // VGA 640x480 vertical refresh
// One frame of the virtual display, in PIT counts (what the frame-sync measurement returns).
constexpr std::uint16_t kDisplayPeriodTimerCounts = 19906;

// The kit synchronises IRQ 0 to the display: from then on the host raises IRQ 0 once per frame.
void timerSynchroniseToDisplay(std::uint16_t periodTimerCounts);
// Back to the BIOS's own rate: the host raises no more frame interrupts.
void timerRestoreDefault();
bool timerSynchronised();
