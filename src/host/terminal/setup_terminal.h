#pragma once
// The setup dialog drawn on the terminal with ncurses.
#include "sound/setup_dialog.h"

// How the terminal front end went.
enum class TerminalSetup {
    Shown,          // the dialog ran on the terminal until done or cancelled
    NotATerminal,   // standard input or output is not a terminal: nothing was done
    UnknownTerminal // TERM is unset or names a terminal ncurses does not know: nothing was done
};

// Runs the dialog on the terminal; the terminal is given back as it was on every way out, and a
// close request (hostCloseRequested) cancels. While the dialog has the screen, what libraries
// write to standard error is kept off it and written after the dialog has gone.
TerminalSetup setupRunOnTerminal(SetupDialog* dialog);
// The one line on standard error that says the dialog could not be shown and why, before its
// keys are read from standard input with nothing drawn.
void setupNoTerminalNotice(TerminalSetup why);
