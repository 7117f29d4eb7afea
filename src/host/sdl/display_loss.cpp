#include "host/sdl/display_loss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

#include "host/sdl/close_request.h"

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
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == watched) {
        return;
    }
    watched = info.info.x11.display;
    XSetIOErrorHandler(onConnectionError);
    XSetIOErrorExitHandler(watched, onConnectionExit, nullptr);
}

bool displayLost() {
    return lost.load();
}
