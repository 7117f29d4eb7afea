#pragma once
// The setup dialog in the window's 80x25 text mode, for a program without a terminal: the same
// screen as on the terminal, drawn in text-mode cells, answered with the window's keys.
#include "host/shared/text_console.h"
#include "sound/setup_dialog.h"

// Puts the dialog's screen (setupLayOut) in the console's cells; the cursor shows at the entry
// field's end, and a list hides it.
void setupDrawCells(const SetupDialog& dialog, TextConsole& console);
// Runs the dialog in the window until it is done or cancelled (a close request cancels); false,
// with the dialog untouched, when no window can show it. Used where no terminal front end can
// start: without a terminal, or on one ncurses does not know.
bool setupRunInWindow(SetupDialog* dialog);
