#include "host/shared/display_clock.h"

#include <algorithm>

#include "pc/timer.h"

namespace {

// The refresh as frames per span; integer arithmetic keeps deadlines exact over long runs.
constexpr __int128 kFramesPerSpan = DisplayRefreshHz::num;
constexpr __int128 kSpanNs = __int128{DisplayRefreshHz::den} * 1'000'000'000;

__int128 floorDivide(__int128 numerator, __int128 denominator) {
    __int128 quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) {
        --quotient;
    }
    return quotient;
}

} // namespace

std::int64_t FrameTimeline::frameAt(HostClock::time_point time) const {
    const __int128 elapsedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time - epoch).count();
    return static_cast<std::int64_t>(floorDivide(elapsedNs * kFramesPerSpan, kSpanNs));
}

HostClock::time_point FrameTimeline::frameStart(std::int64_t frame) const {
    // The first nanosecond at which frameAt gives this frame: ceil(frame * span / frames).
    const __int128 startNs = -floorDivide(-static_cast<__int128>(frame) * kSpanNs, kFramesPerSpan);
    return epoch + std::chrono::duration_cast<HostClock::duration>(
                       std::chrono::nanoseconds(static_cast<std::int64_t>(startNs)));
}

double FrameTimeline::phaseAt(HostClock::time_point time) const {
    const __int128 elapsedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time - epoch).count();
    const __int128 scaled = elapsedNs * kFramesPerSpan;
    const __int128 within = scaled - floorDivide(scaled, kSpanNs) * kSpanNs;
    return static_cast<double>(within) / static_cast<double>(kSpanNs);
}

void TickPlanner::start(std::int64_t frame) {
    lastSeenFrame = frame;
    owedTicks = 0;
}

void TickPlanner::programReturned(std::int64_t frame) {
    // As on the PC, where the ticks of a busy stretch go by unseen and waitFrame then waits for
    // the next one.
    lastSeenFrame = std::max(lastSeenFrame, frame);
}

void TickPlanner::hostWaited(std::int64_t frame) {
    if (frame > lastSeenFrame) {
        const std::int64_t passed = frame - lastSeenFrame;
        owedTicks = static_cast<int>(std::min<std::int64_t>(owedTicks + passed, kMaxOwedTicks));
        lastSeenFrame = frame;
    }
}

bool TickPlanner::takeTick() {
    if (owedTicks == 0) {
        return false;
    }
    --owedTicks;
    return true;
}
