#pragma once
// The setup dialog without a screen: keys from standard input, nothing drawn.
#include "sound/setup_dialog.h"

// Keys read from standard input as setupDecodeKey reads them; the end of input is Esc, and so is
// a close request (hostCloseRequested).
void setupRunOnStdin(SetupDialog* dialog);
