#pragma once
// The setup dialog drawn on the terminal with ncurses.
#include "sound/setup_dialog.h"

// The terminal is given back as it was on every way out, and a close request
// (hostCloseRequested) cancels. Falls back to setupRunOnStdin when the terminal cannot be set up.
void setupRunOnTerminal(SetupDialog* dialog);
