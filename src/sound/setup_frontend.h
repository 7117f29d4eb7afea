#pragma once
// Where the setup dialog is shown is the host's to decide: soundRunSetup hands it the dialog.
#include "sound/setup_dialog.h"

// Defined by the host the program links: shows the dialog on one of the host's front ends and
// feeds it keys until it is done or cancelled; a close request (hostCloseRequested) cancels.
void hostRunSetupDialog(SetupDialog* dialog);
