/*
 * Answers the host hooks with fixed values or from globals that a test sets beforehand. The audio
 * callback is ignored and the locks do nothing, so no sound is pulled; the globals keep their
 * values until set again.
 */
#include "test_host.h"

#include "pc/host_hooks.h"

bool testAudioOpens = false;
bool testSetupUsesTerminal = false;
volatile std::sig_atomic_t testCloseRequested = 0;

namespace {
bool audioIsOpen = false;
} // namespace

void hostIdle() {}
std::int32_t hostCalendarSeconds() {
    return 1000000000;
}
bool hostDisplayAvailable() {
    return false;
}
void hostVideoModeChanged() {}
bool hostCloseRequested() {
    return testCloseRequested != 0;
}
bool hostAudioOpen(const AudioFormat&, AudioCallback) {
    audioIsOpen = testAudioOpens;
    return audioIsOpen;
}
void hostAudioClose() {
    audioIsOpen = false;
}
void hostAudioLock() {}
void hostAudioUnlock() {}
double hostRasterPhase() {
    return 0.0;
}
bool hostSetupUsesTerminal() {
    return testSetupUsesTerminal;
}
