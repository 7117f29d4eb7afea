#include "host/sdl/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

Display* displayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

} // namespace

int x11ConnectionDescriptor(SDL_Window* window) {
    Display* display = displayOf(window);
    return display != nullptr ? ConnectionNumber(display) : -1;
}

bool x11EventsPending(SDL_Window* window) {
    Display* display = displayOf(window);
    // One read of the socket at most: events Xlib read earlier (while waiting for a reply) are
    // in its queue, where a wait on the descriptor would not see them.
    return display != nullptr && XEventsQueued(display, QueuedAfterFlush) > 0;
}
