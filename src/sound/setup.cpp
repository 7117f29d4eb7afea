// soundRunSetup: the dialog on the terminal, or on keys from stdin when there is none to draw on.
#include "pc/host_hooks.h"
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/setup_dialog.h"
#include "sound/setup_frontend.h"

std::uint16_t soundRunSetup() {
    SetupDialog dialog;
    setupDialogBegin(&dialog, &soundConfig, deviceDetect);
    if (hostSetupUsesTerminal())
        setupRunOnTerminal(&dialog);
    else
        setupRunOnStdin(&dialog);
    return dialog.status == SetupStatus::Done ? 1 : 0;
}
