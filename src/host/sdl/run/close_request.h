#pragma once
// The user asking the run to end: the window closed, SIGINT, SIGTERM or SIGHUP; and SIGQUIT,
// which ends the process at once with the terminal given back.

// Saves the terminal's modes, installs the SIGINT, SIGTERM, SIGHUP and SIGQUIT handlers and
// ignores SIGPIPE; called once, before SDL starts.
void closeSignalsInstall();
// The window was closed.
void closeRequest();

// Keeps the modes of the terminal on standard input, when it is one, as the process found them,
// and whether standard output is a terminal.
void terminalSave();
// When the terminal is no longer in the saved modes (the setup dialog has it), puts them back
// and, to a terminal on standard output, sends what leaves the full-screen dialog. Only
// async-signal-safe calls: it runs in the handler of a second signal.
void terminalRestore();
