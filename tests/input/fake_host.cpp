/*
 * Answers for the host with constants: no display, no audio, no close request, clock and raster
 * phase at zero. Only hostIdle has an effect.
 */
#include "fake_host.h"

#include "pc/host_hooks.h"

std::function<void()> fakeIdle;
int fakeIdleCalls = 0;

void hostIdle() {
    ++fakeIdleCalls;
    // Calling an empty std::function throws, so an unset routine is just counted.
    if (fakeIdle) {
        fakeIdle();
    }
}
std::int32_t hostCalendarSeconds() {
    return 0;
}
bool hostDisplayAvailable() {
    return false;
}
void hostVideoModeChanged() {}
bool hostCloseRequested() {
    return false;
}
bool hostAudioOpen(const AudioFormat&, AudioCallback) {
    return false;
}
void hostAudioClose() {}
void hostAudioLock() {}
void hostAudioUnlock() {}
double hostRasterPhase() {
    return 0.0;
}
bool hostSetupUsesTerminal() {
    return false;
}
