#include "host/sdl/video/display_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

#include "host/sdl/run/close_request.h"
#include "host/sdl/video/x11_connection.h"

namespace {

std::atomic<bool> lost{false};
Display* watched = nullptr;

// Xlib's fatal error: the connection is gone. Said once, in the program's words.
int onConnectionError(Display*) {
    if (!lost.exchange(true)) {
        std::fputs("vortelix: the connection to the X display was lost; the run ends\n", stderr);
        std::fflush(stderr);
    }
    return 0;
}

// Called by Xlib after the error instead of its exit(1). Returning leaves the display marked
// dead, so the call in progress returns at once; the run then ends like a closed window.
void onConnectionExit(Display*, void*) {
    lost.store(true);
    closeRequest();
}

} // namespace

void displayLossWatch(SDL_Window* window) {
    Display* display = x11WindowOf(window).display;
    if (display == nullptr || display == watched) {
        return;
    }
    watched = display;
    XSetIOErrorHandler(onConnectionError);
    XSetIOErrorExitHandler(watched, onConnectionExit, nullptr);
}

bool displayLost() {
    return lost.load();
}
