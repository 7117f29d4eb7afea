#pragma once
// A host for the kit's tests: an audio output that opens on request and is pulled by hand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/audio.h"

struct FakeHost {
    bool audioAvailable = true; // hostAudioOpen succeeds
    bool audioOpen = false;
    int audioOpens = 0; // successful opens
    int audioCloses = 0;
    int lockDepth = 0; // hostAudioLock minus hostAudioUnlock
    int lockCalls = 0;
    AudioFormat format;
    AudioCallback callback = nullptr;
};

FakeHost& fakeHost();
// Back to an available, closed output with nothing counted.
void fakeHostReset();
// Calls the open output's callback for bytes; empty when nothing is open.
std::vector<std::uint8_t> fakeHostPull(std::size_t bytes);

// The trace events since the last call, captured from pc/trace.
std::vector<std::string> takeTraceEvents();
