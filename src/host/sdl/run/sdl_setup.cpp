#include "host/sdl/run/sdl_setup.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/host_hooks.h"

// Last: its macros (None, Status) would clash with the names above.
#include <X11/Xlib.h>

namespace {

bool prepared = false;
bool endRegistered = false;
std::string noDisplayReason;

} // namespace

void sdlPrepare() {
    if (prepared) {
        return;
    }
    prepared = true;
    // SIGINT and SIGTERM are ours: they end the run the program's way, not with SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    // A window surface is the window's own pixels (X11 shared memory), not a texture that a
    // renderer draws whole on every update; it is used only when there is no GPU renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The music and the display go on when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Vortelix");
    sdlEndAtExit();
}

void sdlEndAtExit() {
    if (!endRegistered) {
        endRegistered = true;
        std::atexit(sdlEnd);
    }
}

void sdlNoteNoDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* sdlError = SDL_GetError();
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
        noDisplayReason = "DISPLAY is not set";
    } else if (x11 != nullptr && *x11 != '\0') {
        // SDL's own error says only that its driver failed; Xlib tells whether the server did.
        Display* display = XOpenDisplay(x11);
        if (display == nullptr) {
            noDisplayReason = "the X server " + std::string(x11) + " did not accept a connection";
        } else {
            XCloseDisplay(display);
        }
    }
    if (noDisplayReason.empty()) {
        noDisplayReason = *sdlError != '\0' ? sdlError : "no video driver of SDL started";
    }
}

const std::string& sdlNoDisplayReason() {
    return noDisplayReason;
}
