#include "pc/process.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "pc/adapter.h"
#include "pc/console.h"
#include "pc/internal.h"
#include "pc/trace.h"
#include "pc/vectors.h"

namespace {

constexpr int kDivideErrorHaltStatus = 200;
constexpr char kDivideErrorMessage[] = "Divide error\n";

int exitStatus = -1;
bool initialised = false;

// The page the program left in text memory stays on the console, as it did on DOS.
void showTextPageAtExit() {
    if (adapterVideoMode() == VideoMode::Text && adapterTextPageHoldsAnything()) {
        consoleShowTextPage();
    }
}

// A divide error reaches vector 0 as on the PC. The routine runs in signal context, on the
// faulting thread. Returning from SIGFPE would run the faulting division again, so a routine
// that returns gets the BIOS's answer after all: the message and a halt.
// A routine that itself divides by zero gets no second call: the nested fault halts.
void divideErrorSignal(int) {
    static volatile std::sig_atomic_t entered = 0;
    InterruptRoutine routine = getInterruptVector(kDivideErrorVector);
    if (entered == 0 && routine != nullptr) {
        entered = 1;
        routine();
    }
    (void)!write(STDERR_FILENO, kDivideErrorMessage, sizeof kDivideErrorMessage - 1);
    processHalt(kDivideErrorHaltStatus);
}

} // namespace

void pcInitialise() {
    if (initialised) {
        return;
    }
    initialised = true;
    // Registered first, so it runs after every routine the program registers later.
    std::atexit(showTextPageAtExit);
    struct sigaction action {};
    action.sa_handler = divideErrorSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER; // the routine may raise another divide error and halt there
    sigaction(SIGFPE, &action, nullptr);
    // A write beyond the file-size limit then fails with EFBIG, which the writer reports and
    // cleans up after, instead of ending the process silently.
    std::signal(SIGXFSZ, SIG_IGN);
}

void processAtExit(void (*routine)()) {
    std::atexit(routine);
}

void processExit(int status) {
    exitStatus = status;
    // An exit routine that ends the process again (a fatal error during clean-up) continues the
    // routines not yet run with the new status, as the C library does for exit inside atexit.
    std::exit(status);
}

int processExitStatus() {
    return exitStatus;
}

void processHalt(int status) {
    // The trace still ends with the way out, though no exit routine runs; this can be signal
    // context, so through the sink that only writes.
    traceHaltEvent(status);
    _exit(status);
}
