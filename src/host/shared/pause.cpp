/*
 * Times the host's pauses: pauseToggle adds each finished pause to a lasting total and to a shift
 * that is handed out once. Only the flag is atomic; the times are plain values, to be used from
 * one thread.
 */
#include "host/shared/pause.h"

#include <atomic>

namespace {

std::atomic<bool> paused{false};
HostClock::time_point pausedAt{};
HostClock::duration pausedBefore{}; // the pauses that ended
// Pauses of 2 s and 3 s before a take add up to 5 s.
HostClock::duration resumeShift{};

} // namespace

bool pauseActive() {
    return paused.load();
}

void pauseToggle() {
    const HostClock::time_point now = HostClock::now();
    if (paused.load()) {
        const HostClock::duration lasted = now - pausedAt;
        pausedBefore += lasted;
        resumeShift += lasted;
        paused.store(false);
    } else {
        pausedAt = now;
        paused.store(true);
    }
}

HostClock::duration pausedTotal() {
    return pausedBefore + (paused.load() ? HostClock::now() - pausedAt : HostClock::duration{});
}

HostClock::duration pauseTakeResumeShift() {
    const HostClock::duration shift = resumeShift;
    resumeShift = {};
    return shift;
}
