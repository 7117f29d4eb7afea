#include "host/sdl/run/sdl_setup.h"

#include <SDL.h>

#include <cstdlib>

namespace {

bool prepared = false;
bool endRegistered = false;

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
