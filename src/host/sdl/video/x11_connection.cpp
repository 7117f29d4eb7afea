#include "host/sdl/video/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// The display, and the number its next request would have, at the last look.
struct ConnectionMark {
    Display* display = nullptr;
    unsigned long nextRequest = 0;
};
ConnectionMark lastLook;

void markLooked(Display* display) {
    lastLook = {display, NextRequest(display)};
}

// A request made: it may wait unsent, and a reply Xlib waited for reads the events before it into
// a queue the descriptor no longer shows. Events read otherwise go to Xlib's queue.
bool movedSinceLook(Display* display) {
    return lastLook.display != display || lastLook.nextRequest != NextRequest(display);
}

bool requestRefused = false;

int noteRequestRefused(Display* /*display*/, XErrorEvent* /*error*/) {
    requestRefused = true;
    return 0;
}

} // namespace

X11Window x11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return {};
    }
    return {info.info.x11.display, info.info.x11.window};
}

int x11ConnectionDescriptor(Display* display) {
    return display != nullptr ? ConnectionNumber(display) : -1;
}

bool x11EventsPending(Display* display) {
    if (display == nullptr) {
        return false;
    }
    if (!movedSinceLook(display)) {
        return XEventsQueued(display, QueuedAlready) > 0;
    }
    const bool pending = XEventsQueued(display, QueuedAfterFlush) > 0;
    markLooked(display);
    return pending;
}

void x11Flush(Display* display) {
    XEventsQueued(display, QueuedAfterFlush); // XFlush reads as well, without saying so
    markLooked(display);
}

bool x11ServerTakes(Display* display, const std::function<bool()>& requests) {
    requestRefused = false;
    XErrorHandler previous = XSetErrorHandler(noteRequestRefused);
    const bool sent = requests();
    XSync(display, False);
    XSetErrorHandler(previous);
    return sent && !requestRefused;
}
