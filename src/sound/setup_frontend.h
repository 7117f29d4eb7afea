#pragma once
// The setup dialog's two front ends (host/terminal defines them): each shows the dialog and feeds
// it keys until it is done or cancelled.
#include "sound/setup_dialog.h"

// On the terminal with ncurses; the terminal is given back as it was on every way out, and a
// close request (hostCloseRequested) cancels. Falls back to setupRunOnStdin when the terminal
// cannot be set up.
void setupRunOnTerminal(SetupDialog* dialog);
// Keys read from standard input as setupDecodeKey reads them, nothing drawn; the end of input is
// Esc, and so is a close request.
void setupRunOnStdin(SetupDialog* dialog);
