#pragma once
// The host the PC tests run on: its answers are set by the tests.
#include <cstdint>

struct FakeHost {
    double rasterPhase = 0.0;
    bool displayAvailable = true;
    std::int32_t calendarSeconds = 0;
    int videoModeChanges = 0;
    int idleCalls = 0;
};
extern FakeHost fakeHost;
