#pragma once
// The X connection under an SDL window.
#include <SDL.h>

#include <functional>

struct _XDisplay; // Xlib's Display

// The X display and window under an SDL window; a null display for a window on another video
// driver.
struct X11Window {
    _XDisplay* display = nullptr;
    unsigned long window = 0; // Xlib's Window
};
X11Window x11WindowOf(SDL_Window* window);
// The descriptor an X connection reads from, or -1 for none (a window SDL drives some other way).
int x11ConnectionDescriptor(_XDisplay* display);
// Whether events are queued for SDL to take (SDL_PumpEvents), with everything Xlib holds for the
// server sent. The socket is read only when a request was made since the last look: otherwise
// nothing can wait unsent, nor be read but unseen, and a wait on the descriptor sees what comes
// next. False for no display (a window on another video driver).
bool x11EventsPending(_XDisplay* display);
// Sends what Xlib holds for the server and reads what came: a look, without its answer.
void x11Flush(_XDisplay* display);
// Runs the requests and waits for the server's answer to them, with an error kept from SDL's
// handler (which would end the program); false when the server refused one of them.
bool x11ServerTakes(_XDisplay* display, const std::function<bool()>& requests);
// Whether a window manager runs on the display that makes a window fullscreen when asked
// (_NET_WM_STATE_FULLSCREEN). Asks the server, and waits for its answers.
bool x11WindowManagerTakesFullscreen(_XDisplay* display);
