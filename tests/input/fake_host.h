#pragma once
// A host for unit tests of the input layer: hostIdle runs a routine the test sets (a frame tick,
// a key) and counts its calls.
#include <functional>

extern std::function<void()> fakeIdle;
extern int fakeIdleCalls;
