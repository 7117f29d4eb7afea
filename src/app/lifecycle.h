#pragma once
// The run's lifecycle: start-up in its fixed steps, the orderly shutdown, and the exit routine
// that undoes whatever the lifecycle flags show.
#include <cstdint>

#include "sound/sound.h"

// Each set to 1 right after its acquisition and never cleared.
extern std::uint16_t divideTrapInstalled;
extern std::uint16_t keyboardInstalled;
extern std::uint16_t soundInitialised;
extern std::uint16_t frameTimerStarted;
extern std::uint16_t runFinished;

// The module loaded and playing, or nullptr while a song change replaces it.
extern ModuleHandle currentModule;
// The display's frame period in the kit's timer counts, measured at start-up.
extern std::uint16_t displaySync;

// Returns with everything acquired and the start-up tune playing silently; any failure ends the
// process (its message, then exitCleanup).
void startUp();
// The orderly release at the end of a normal run; leaves the display in graphics mode.
void shutDown();
// Registered first thing at start-up; runs at every process exit.
void exitCleanup();

// Plays currentModule from its first position with every channel in the middle, and starts the
// elapsed-time readout again: how start-up and every song change start their module.
void startCurrentModule();
// The heap check after a module load or free: on damage, text mode, the message, exit 0.
void checkHeapOrExit();
