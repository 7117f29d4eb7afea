#include "files/interrupted_outputs.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A slot is free, being filled (the handler skips it) or holds a path the handler removes.
enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};

// Fixed storage: the handler may read it at any moment, so nothing here allocates or moves.
std::array<Slot, 16>& slots() {
    static std::array<Slot, 16> held;
    return held;
}

// Set in a loaded module: the loading program's registry, whose handlers remove its temporaries.
InterruptedOutputsCalls forwarded;

int registerOwn(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= PATH_MAX) {
        return -1;
    }
    for (std::size_t i = 0; i < slots().size(); ++i) {
        Slot& slot = slots()[i];
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(slot.path, path, length + 1);
            slot.state.store(kHeld);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void forgetOwn(int slot) {
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots().size()) {
        slots()[static_cast<std::size_t>(slot)].state.store(kFree);
    }
}

void removeAndEnd(int signalNumber) {
    interruptedOutputsRemove();
    // The handler was reset to the default on entry and the signal is not held back, so this
    // ends the process with the signal's own status.
    raise(signalNumber);
}

} // namespace

void interruptedOutputsRemove() {
    for (Slot& slot : slots()) {
        if (slot.state.load() == kHeld) {
            unlink(slot.path);
        }
    }
}

void removeOutputsOnSignals() {
    static_assert(std::atomic<int>::is_always_lock_free);
    slots(); // made now, not first in a handler
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int signalNumber : kSignals) {
        // A signal the process was started ignoring (nohup's SIGHUP) stays ignored.
        struct sigaction before {};
        if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signalNumber, &action, nullptr);
        }
    }
}

int interruptedOutputsRegister(const std::string& path) {
    return forwarded.registerPath != nullptr ? forwarded.registerPath(path.c_str())
                                             : registerOwn(path.c_str());
}

void interruptedOutputsForget(int slot) {
    if (forwarded.forget != nullptr) {
        forwarded.forget(slot);
    } else {
        forgetOwn(slot);
    }
}

InterruptedOutputsCalls interruptedOutputsCalls() {
    return InterruptedOutputsCalls{registerOwn, forgetOwn};
}

void interruptedOutputsForwardTo(const InterruptedOutputsCalls& calls) {
    forwarded = calls;
}
