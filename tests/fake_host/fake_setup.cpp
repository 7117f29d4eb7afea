// The fake host's setup front end: the terminal when the test says so, stdin otherwise.
#include "fake_host.h"
#include "host/terminal/setup_stdin.h"
#include "host/terminal/setup_terminal.h"
#include "sound/setup_frontend.h"

void hostRunSetupDialog(SetupDialog* dialog) {
    if (!fakeHost().setupUsesTerminal || setupRunOnTerminal(dialog) != TerminalSetup::Shown) {
        setupRunOnStdin(dialog);
    }
}
