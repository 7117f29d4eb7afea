#pragma once
// The main routine of the music disk: every phase of a run, in order. The host's main calls it
// between pcInitialise and processExit(0).
void programMain();
