#pragma once
// The user asking the run to end: the window closed, SIGINT or SIGTERM.

// Installs the SIGINT and SIGTERM handlers; called once, before SDL starts.
void closeSignalsInstall();
// The window was closed.
void closeRequest();
