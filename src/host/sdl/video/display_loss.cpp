#include "host/sdl/video/display_loss.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

#include "host/sdl/run/close_request.h"
#include "host/sdl/video/x11_connection.h"

namespace {

std::atomic<bool> lost{false};
Display* watched = nullptr;
Window watchedWindow = 0; // the window last made on it

// SDL waits for the server to say the window was mapped, unmapped or configured, reading until
// it does; on a dead connection a read returns at once with nothing, so the wait would spin for
// ever. Each answer goes in the queue as if the server had sent it, and the wait ends. Xlib puts
// them at the queue's head, and a wait looks only past the events it has seen: one that began
// with events queued still turns, so the run reads the queue empty before it hides the window.
void answerWaitsForTheServer(Display* display) {
    // The three events begin alike: type, serial, send_event, display, event, window.
    for (const int type : {ConfigureNotify, UnmapNotify, MapNotify}) {
        XEvent answer{};
        answer.xconfigure.type = type;
        answer.xconfigure.display = display;
        answer.xconfigure.event = watchedWindow;
        answer.xconfigure.window = watchedWindow;
        XPutBackEvent(display, &answer);
    }
}

// Xlib's fatal error: the connection is gone. Said once, in the program's words.
int onConnectionError(Display*) {
    if (!lost.exchange(true)) {
        std::fputs("vortelix: the connection to the X display was lost; the run ends\n", stderr);
        std::fflush(stderr);
    }
    return 0;
}

// Called by Xlib after the error instead of its exit(1). Returning leaves the display marked
// dead, so the call in progress returns at once (a wait for an answer, once it has one); the run
// then ends like a closed window.
void onConnectionExit(Display* display, void*) {
    lost.store(true);
    answerWaitsForTheServer(display);
    closeRequest();
}

} // namespace

void displayLossWatch(SDL_Window* window) {
    const X11Window on = x11WindowOf(window);
    Display* display = on.display;
    if (display == nullptr) {
        return;
    }
    watchedWindow = on.window;
    if (display == watched) {
        return;
    }
    watched = display;
    XSetIOErrorHandler(onConnectionError);
    XSetIOErrorExitHandler(watched, onConnectionExit, nullptr);
}

bool displayLost() {
    return lost.load();
}
