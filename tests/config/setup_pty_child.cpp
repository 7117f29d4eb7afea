// Runs the setup dialog on the terminal it was started on, as the program's start-up does:
// exit 0 after saving VORTELIX.CFG, 10 when cancelled, 3 when the terminal was not given back
// as it was. With --default-signals SIGINT and SIGTERM keep their default actions, as in a
// program whose host does not catch them.
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "fake_host.h"
#include "sound/config.h"

namespace {

void closeRequest(int) {
    fakeCloseRequested = 1;
}

bool sameTerminal(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool defaultSignals = argc > 1 && std::strcmp(argv[1], "--default-signals") == 0;
    // As the real host does: SIGINT and SIGTERM become a close request.
    if (!defaultSignals) {
        struct sigaction action {};
        action.sa_handler = closeRequest;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    fakeHost().setupUsesTerminal = true;
    fakeHost().audioAvailable = false; // only No Sound is found

    termios before{};
    if (tcgetattr(STDIN_FILENO, &before) != 0) {
        return 2;
    }
    soundSetDefaults();
    const std::uint16_t answered = soundRunSetup();
    termios after{};
    if (tcgetattr(STDIN_FILENO, &after) != 0 || !sameTerminal(before, after)) {
        return 3;
    }
    if (!answered) {
        return 10;
    }
    soundSaveConfig("VORTELIX.CFG");
    return 0;
}
