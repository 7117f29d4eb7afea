// The display-synchronised frame timer: the routines the kit's IRQ 0 calls once per frame.
#include "pc/timer.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/sound.h"

namespace {

bool running = false;
std::uint16_t periodTimerCounts = kDisplayPeriodTimerCounts;
FrameRoutine beforeRoutine = nullptr;
FrameRoutine atRoutine = nullptr;
FrameRoutine inRoutine = nullptr;

} // namespace

// The virtual display keeps exact time, so every measurement of it agrees with the first.
std::uint16_t soundGetDisplaySync(std::uint16_t* displaySync) {
    if (displaySync == nullptr) {
        return kErrInvalidArguments;
    }
    *displaySync = kDisplayPeriodTimerCounts;
    return kErrOk;
}

std::uint16_t soundStartFrameTimer(std::uint16_t displaySync, FrameRoutine beforeRetrace,
                                   FrameRoutine atRetrace, FrameRoutine inRetrace) {
    if (displaySync == 0) {
        return kErrInvalidArguments;
    }
    beforeRoutine = beforeRetrace;
    atRoutine = atRetrace;
    inRoutine = inRetrace;
    periodTimerCounts = displaySync;
    running = true;
    timerSynchroniseToDisplay(displaySync);
    return kErrOk;
}

std::uint16_t soundStopFrameTimer() {
    frameTimerHalt();
    return kErrOk;
}

void frameTimerHalt() {
    if (!running) {
        return; // soundClose already gave the timer back
    }
    running = false;
    beforeRoutine = atRoutine = inRoutine = nullptr;
    timerRestoreDefault();
}

// On the PC the routine before the retrace runs, the handler waits for the retrace, calls the
// one at the retrace, reprograms the timer and calls the last with interrupts enabled again;
// the virtual display's frame interrupt already comes at the retrace.
void frameTimerTick() {
    if (!running) {
        return;
    }
    if (beforeRoutine != nullptr) {
        beforeRoutine();
    }
    if (atRoutine != nullptr) {
        atRoutine();
    }
    if (inRoutine != nullptr) {
        inRoutine();
    }
}

std::uint16_t frameTimerPeriodTimerCounts() {
    return periodTimerCounts;
}
