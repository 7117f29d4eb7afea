#pragma once
// Process start and exit on the virtual PC.
#include <string>

// Called once by the host's main before the program runs: sets up the PC's state and registers
// the PC's own exit routine (which shows the text page), so it runs after the program's.
void pcInitialise();
// DOS atexit: routines run at every exit through processExit, newest first.
void processAtExit(void (*routine)());
// Ends the process with this status after running the exit routines. Records the status first.
[[noreturn]] void processExit(int status);
// The status processExit was given, or -1 before.
int processExitStatus();
// Ends the process at once, running no exit routine (the divide trap's halt); the trace gets
// "exit STATUS" all the same.
[[noreturn]] void processHalt(int status);
