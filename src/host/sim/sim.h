#pragma once
// The headless host's entry: what a vortelix-sim style executable's main calls.

// pcInitialise, the options (usage on stderr and status 2 when they are bad), the host's exit
// routine (text file, WAV, trace "exit STATUS"), then program, then processExit(0).
[[noreturn]] void simMain(int argc, char** argv, void (*program)());
