#pragma once
// Temporaries that SIGINT, SIGTERM and SIGHUP remove before the process ends by the signal: for
// a program whose outputs are only worth keeping finished (the headless host's).
#include <string>

// Installs the handlers; a signal then removes every temporary registered and ends the process
// as the signal's default action does (its usual exit status). A signal ignored already stays
// ignored.
void removeOutputsOnSignals();
// Registers a temporary; gives the slot to forget it by, or -1 when every slot is taken (the
// temporary is then left to the next run's clean-up).
int interruptedOutputsRegister(const std::string& path);
// Removes every temporary registered, now: async-signal-safe, for a process about to end
// without its exit routines.
void interruptedOutputsRemove();
void interruptedOutputsForget(int slot);

// The registry's calls, as a module loaded into a program (the video plugin, which carries its
// own copy of this code) hands its temporaries on to that program's registry and handlers.
struct InterruptedOutputsCalls {
    int (*registerPath)(const char* path) = nullptr;
    void (*forget)(int slot) = nullptr;
};
// This process's own registry.
InterruptedOutputsCalls interruptedOutputsCalls();
// From now on, registers and forgets through calls instead of this copy's own slots.
void interruptedOutputsForwardTo(const InterruptedOutputsCalls& calls);
