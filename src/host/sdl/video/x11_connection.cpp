#include "host/sdl/video/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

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

// The window a WINDOW property of this window names; nothing without one.
std::optional<Window> windowProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<Window> named;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
        named = static_cast<Window>(
            *reinterpret_cast<const unsigned long*>(data)); // format 32 comes as longs
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

// Whether an ATOM list property of this window holds the atom.
bool atomListHolds(Display* display, Window window, Atom property, Atom wanted) {
    constexpr long kMostAtoms = 4096;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool holds = false;
    if (XGetWindowProperty(display, window, property, 0, kMostAtoms, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data != nullptr) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !holds; ++i) {
            holds = atoms[i] == wanted;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return holds;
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

bool x11WindowManagerTakesFullscreen(Display* display) {
    if (display == nullptr) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    // Atoms nobody has named yet are no window manager's.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (check == None || supported == None || fullscreen == None) {
        return false;
    }
    const std::optional<Window> manager = windowProperty(display, root, check);
    if (!manager) {
        return false;
    }
    // A window manager that has gone leaves its properties on the root, but its own window,
    // which names itself, goes with it.
    std::optional<Window> named;
    const bool asked = x11ServerTakes(display, [&] {
        named = windowProperty(display, *manager, check);
        return true;
    });
    if (!asked || named != manager) {
        return false;
    }
    return atomListHolds(display, root, supported, fullscreen);
}
