/*
 * Gives the PC tests a host without real hardware: calendar, display and raster answers come from
 * one global record the tests fill in, and idle calls and mode changes are counted there.
 */
#include "fake_host.h"

#include "pc/host_hooks.h"

FakeHost fakeHost;

void hostIdle() {
    ++fakeHost.idleCalls;
}
std::int32_t hostCalendarSeconds() {
    return fakeHost.calendarSeconds;
}
bool hostDisplayAvailable() {
    return fakeHost.displayAvailable;
}
void hostVideoModeChanged() {
    ++fakeHost.videoModeChanges;
}
bool hostCloseRequested() {
    return false;
}
bool hostAudioOpen(const AudioFormat&, AudioCallback) {
    return true;
}
void hostAudioClose() {}
void hostAudioLock() {}
void hostAudioUnlock() {}
double hostRasterPhase() {
    return fakeHost.rasterPhase;
}
bool hostSetupUsesTerminal() {
    return false;
}
