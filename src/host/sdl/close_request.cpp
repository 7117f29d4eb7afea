#include "host/sdl/close_request.h"

#include <atomic>
#include <csignal>

#include "pc/host_hooks.h"

namespace {

// Read by the main flow and the audio thread, written by a signal handler.
std::atomic<bool> closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores it");

// The first signal ends the run the program's own way; a second one, should that way hang,
// ends the process as the signal would have.
void onCloseSignal(int signalNumber) {
    if (closeRequested.load()) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    closeRequested.store(true);
}

} // namespace

void closeSignalsInstall() {
    struct sigaction action {};
    action.sa_handler = onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking read sees EINTR and can look at the flag
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void closeRequest() {
    closeRequested.store(true);
}

bool hostCloseRequested() {
    return closeRequested.load();
}
