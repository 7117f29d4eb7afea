#pragma once
// A host for the configuration tests: no display, an audio output that opens when asked to, and
// the setup's front end and close request as the test sets them.
#include <csignal>

extern bool testAudioOpens;        // hostAudioOpen succeeds (detection finds the Sound Blaster)
extern bool testSetupUsesTerminal; // hostSetupUsesTerminal
extern volatile std::sig_atomic_t testCloseRequested; // hostCloseRequested
