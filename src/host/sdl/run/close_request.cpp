#include "host/sdl/run/close_request.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "pc/host_hooks.h"

namespace {

// Read by the main flow and the audio thread, written by a signal handler.
std::atomic<bool> closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores it");

// The terminal's modes as the process found them, and whether standard output is a terminal
// too; written once before any handler runs, so the handlers only read them.
bool terminalSaved = false;
bool outputIsTerminal = false;
termios savedModes{};

// What ncurses sends when it ends: normal cursor keys and keypad, the normal screen, the cursor.
constexpr char kLeaveFullScreen[] = "\x1b[?1l\x1b>\x1b[?1049l\x1b[?25h";

bool sameModes(const termios& a, const termios& b) {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
        a.c_lflag != b.c_lflag) {
        return false;
    }
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) {
            return false;
        }
    }
    return true;
}

// The first signal ends the run the program's own way; a second one, should that way hang,
// ends the process as the signal would have, the terminal given back first.
void onCloseSignal(int signalNumber) {
    if (closeRequested.load()) {
        terminalRestore();
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    closeRequested.store(true);
}

// SIGQUIT asks for the process to end at once (and dump core): the terminal is given back first,
// then the default action follows.
void onQuitSignal(int signalNumber) {
    terminalRestore();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void terminalSave() {
    terminalSaved = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &savedModes) == 0;
    outputIsTerminal = isatty(STDOUT_FILENO) == 1;
}

void terminalRestore() {
    if (!terminalSaved) {
        return;
    }
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) != 0 || sameModes(now, savedModes)) {
        return; // nobody has the terminal in other modes: nothing to undo, nothing to send
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    if (outputIsTerminal) {
        const ssize_t written = write(STDOUT_FILENO, kLeaveFullScreen, sizeof kLeaveFullScreen - 1);
        (void)written; // the process is ending; nothing more can be done about a short write
    }
}

void closeSignalsInstall() {
    terminalSave();
    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking read sees EINTR and can look at the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr); // the terminal window closed: like SIGTERM
    action.sa_handler = onQuitSignal;
    sigaction(SIGQUIT, &action, nullptr);
    // A write to a connection whose other end has gone (the X server, the sound server, a pipe
    // on standard output) fails there and is dealt with there: the X display's loss ends the
    // run like a closed window, and a recording in progress is finished, not cut off by a
    // signal that ends the process.
    std::signal(SIGPIPE, SIG_IGN);
}

void closeRequest() {
    closeRequested.store(true);
}

bool hostCloseRequested() {
    return closeRequested.load();
}
