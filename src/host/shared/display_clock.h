#pragma once
// The virtual display's clock on the real host: absolute frame deadlines, and the frame ticks.
#include <chrono>
#include <cstdint>

using HostClock = std::chrono::steady_clock;

// Frame n of the virtual display starts at epoch + n periods of the display refresh
// (DisplayRefreshHz), so however late the
// host looks, the deadlines do not drift.
struct FrameTimeline {
    HostClock::time_point epoch{};

    // The index of the frame that time falls in (negative before the epoch).
    std::int64_t frameAt(HostClock::time_point time) const;
    // The moment frame n starts: frameAt(frameStart(n)) == n.
    HostClock::time_point frameStart(std::int64_t frame) const;
    // How far into its frame time is, 0 <= phase < 1.
    double phaseAt(HostClock::time_point time) const;
};

// Counts the frame ticks the host owes. Boundaries that pass while the host waits or presents
// are owed one tick each (a present that blocks on vsync must not slow virtual time); boundaries
// that pass while the program is busy are not made up: the next tick comes at the next boundary.
struct TickPlanner {
    static constexpr int kMaxOwedTicks = 3; // after a suspend of the machine, no long burst

    std::int64_t lastSeenFrame = 0;
    int owedTicks = 0;

    // Starts counting at this frame, owing nothing.
    void start(std::int64_t frame);
    // The program came back to the host at this frame.
    void programReturned(std::int64_t frame);
    // The host itself waited or presented until this frame.
    void hostWaited(std::int64_t frame);
    // Takes one owed tick; false when none is owed.
    bool takeTick();
    // The frame whose start the host waits for when nothing is owed.
    std::int64_t nextBoundary() const { return lastSeenFrame + 1; }
};
