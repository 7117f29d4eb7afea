// The setup dialog without a terminal: keys come from standard input and nothing is drawn.
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "host/terminal/setup_stdin.h"
#include "pc/host_hooks.h"
#include "sound/setup_keys.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Sleeps ms on node's main thread, which Atomics.wait may block.
EM_JS(void, setupStdinSleepMs, (int ms),
      { Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms); });
#endif

namespace {

constexpr int kPollIntervalMs = 100; // how soon a close request is seen while no key comes

enum class ReadResult { Byte, EndOfInput, Closed };

// One byte of stdin, waking now and then to see whether the run is being closed.
ReadResult readByte(unsigned char* byte) {
    for (;;) {
        if (hostCloseRequested()) {
            return ReadResult::Closed;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
#ifdef __EMSCRIPTEN__
        // Node's descriptors have no poll; the read below waits instead, and no signal can
        // bring a close request to a wasm program while it does.
        const int ready = 1;
#else
        const int ready = poll(&input, 1, kPollIntervalMs);
#endif
        if (ready < 0 && errno != EINTR) {
            return ReadResult::EndOfInput;
        }
        if (ready <= 0) {
            continue;
        }
        if (input.revents & POLLNVAL) {
            return ReadResult::EndOfInput;
        }
        const ssize_t got = read(STDIN_FILENO, byte, 1);
        if (got == 1) {
            return ReadResult::Byte;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
#ifdef __EMSCRIPTEN__
            // A non-blocking stdin with no byte yet: with no poll to wait in, a pause.
            if (errno == EAGAIN) {
                setupStdinSleepMs(kPollIntervalMs);
            }
#endif
            continue;
        }
        return ReadResult::EndOfInput;
    }
}

} // namespace

void setupRunOnStdin(SetupDialog* dialog) {
    unsigned char pending[kSetupLongestKeyBytes];
    std::size_t pendingCount = 0;
    bool ended = false;
    while (dialog->status == SetupStatus::Asking) {
        SetupKey key;
        const std::size_t used = setupDecodeKey(pending, pendingCount, ended, &key);
        if (used > 0) {
            pendingCount -= used;
            std::memmove(pending, pending + used, pendingCount);
            setupDialogKey(dialog, key);
            continue;
        }
        if (ended) {
            // The end of input answers Esc to every question that is left.
            setupDialogKey(dialog, SetupKey{SetupKeyKind::Escape, 0});
            continue;
        }
        switch (readByte(&pending[pendingCount])) {
        case ReadResult::Byte:
            ++pendingCount;
            break;
        case ReadResult::EndOfInput:
            ended = true;
            break;
        case ReadResult::Closed:
            setupDialogCancel(dialog);
            break;
        }
    }
}
