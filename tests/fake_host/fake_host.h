#pragma once
// A host for unit tests: every hook answers from fakeHost(), which the tests set; audio opens on
// request and is pulled by hand; the trace is captured.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/audio.h"

struct FakeHost {
    std::function<void()> onIdle; // run by hostIdle (a frame tick, a key)
    int idleCalls = 0;
    std::int32_t calendarSeconds = 0;
    bool displayAvailable = true;
    int videoModeChanges = 0;
    double rasterPhase = 0.0;
    bool setupUsesTerminal = false; // hostRunSetupDialog (fake_setup.cpp) picks the terminal
    bool audioAvailable = true;     // hostAudioOpen succeeds (detection finds the Sound Blaster)
    bool audioOpen = false;
    int audioOpens = 0; // successful opens
    int audioCloses = 0;
    int lockDepth = 0; // hostAudioLock minus hostAudioUnlock
    int lockCalls = 0;
    AudioFormat format;
    AudioCallback callback = nullptr;
    std::uint32_t audioLatencyFrames = 0; // hostAudioLatencyFrames while the output is open
    int discardsAhead = 0;                // hostAudioDiscardAhead calls
    int remixesAhead = 0;                 // hostAudioRemixAhead calls
    AudioRemix remix = nullptr;           // the last one given
};

FakeHost& fakeHost();
// hostCloseRequested; a signal handler may set it.
extern volatile std::sig_atomic_t fakeCloseRequested;
// Every answer back to its default, nothing counted, no close requested.
void fakeHostReset();
// Calls the open output's callback for bytes; empty when nothing is open.
std::vector<std::uint8_t> fakeHostPull(std::size_t bytes);
// The trace events since the last call, captured from pc/trace.
std::vector<std::string> takeTraceEvents();
