// soundRunSetup: the dialog on whatever front end the host has.
#include "sound/config.h"
#include "sound/devices.h"
#include "sound/setup_dialog.h"
#include "sound/setup_frontend.h"

std::uint16_t soundRunSetup() {
    SetupDialog dialog;
    setupDialogBegin(&dialog, &soundConfig, deviceDetect);
    hostRunSetupDialog(&dialog);
    return dialog.status == SetupStatus::Done ? 1 : 0;
}
