/*
 * Answers the host hooks from one FakeHost object that tests fill in beforehand and read
 * afterwards. Some hooks return a field, others count the call, and opening audio also keeps the
 * format and callback. No thread pulls sound: fakeHostPull calls the kept callback on the caller's
 * own thread. The close request is a global of its own, outside that object.
 */
#include "fake_host.h"

#include "pc/host_hooks.h"
#include "pc/trace.h"

volatile std::sig_atomic_t fakeCloseRequested = 0;

namespace {

FakeHost host;
std::vector<std::string> traceEvents;

void captureTrace(const std::string& event) {
    traceEvents.push_back(event);
}

} // namespace

FakeHost& fakeHost() {
    return host;
}

void fakeHostReset() {
    // Captured trace events are kept apart from host and survive this; takeTraceEvents empties
    // them.
    host = FakeHost{};
    fakeCloseRequested = 0;
}

std::vector<std::uint8_t> fakeHostPull(std::size_t bytes) {
    std::vector<std::uint8_t> buffer;
    if (host.audioOpen && host.callback != nullptr) {
        buffer.assign(bytes, 0xAA); // marker: every byte must be written
        host.callback(buffer.data(), buffer.size());
    }
    return buffer;
}

std::vector<std::string> takeTraceEvents() {
    // Nothing is captured before the first call installs the sink, so a test calls this once
    // before the events it wants.
    traceSetSink(captureTrace);
    std::vector<std::string> events;
    events.swap(traceEvents);
    return events;
}

void hostIdle() {
    ++host.idleCalls;
    if (host.onIdle) {
        host.onIdle();
    }
}
std::int32_t hostCalendarSeconds() {
    return host.calendarSeconds;
}
bool hostDisplayOpen() {
    return host.displayAvailable;
}
void hostVideoModeChanged() {
    ++host.videoModeChanges;
}
void hostConsoleWrite(const char*) {}
void hostConsoleClear() {}
void hostConsoleShowTextPage() {}
bool hostCloseRequested() {
    return fakeCloseRequested != 0;
}

bool hostAudioOpen(const AudioFormat& format, AudioCallback callback) {
    // A second open is refused until hostAudioClose, so the first callback is not replaced.
    if (!host.audioAvailable || host.audioOpen) {
        return false;
    }
    host.audioOpen = true;
    ++host.audioOpens;
    host.format = format;
    host.callback = callback;
    return true;
}

void hostAudioClose() {
    if (host.audioOpen) {
        host.audioOpen = false;
        host.callback = nullptr;
        ++host.audioCloses;
    }
}

std::uint32_t hostAudioLatencyFrames() {
    return host.audioOpen ? host.audioLatencyFrames : 0;
}

void hostAudioDiscardAhead() {
    ++host.discardsAhead;
}

void hostAudioRemixAhead(AudioRemix remix) {
    ++host.remixesAhead;
    host.remix = remix;
}

void hostAudioLock() {
    ++host.lockDepth;
    ++host.lockCalls;
}
void hostAudioUnlock() {
    --host.lockDepth;
}
double hostRasterPhase() {
    return host.rasterPhase;
}
