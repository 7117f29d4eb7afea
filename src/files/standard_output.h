#pragma once
// The end of a command-line answer (--help, --version, a listing): what went to standard output
// must have reached it, or the run says so.

// Flushes standard output (std::cout and stdout); false, with "PROGRAM: cannot write to standard
// output: REASON" on standard error, when anything written there could not be.
bool standardOutputFlushed(const char* program);
