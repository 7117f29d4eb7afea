#include "pc/timer.h"

namespace {
bool synchronised = false;
}

// The period is not kept: the host raises IRQ 0 once per frame of its virtual display, which is
// what a period measured on that display asks for.
void timerSynchroniseToDisplay(std::uint16_t /*periodTimerCounts*/) {
    synchronised = true;
}

void timerRestoreDefault() {
    synchronised = false;
}

bool timerSynchronised() {
    return synchronised;
}
