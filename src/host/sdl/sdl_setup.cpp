#include "host/sdl/sdl_setup.h"

#include <SDL.h>

#include <cstdlib>

#include "host/sdl/audio_output.h"
#include "host/sdl/display_loss.h"
#include "host/sdl/text_window.h"
#include "host/sdl/window.h"
#include "pc/host_hooks.h"

namespace {

bool prepared = false;
bool endRegistered = false;

void sdlEnd() {
    textWindowHoldAtExit(); // the last text screen stays until it has been seen
    audioCloseForGood();
    if (displayLost()) {
        return; // SDL's video would wait on the dead X connection for ever
    }
    windowDestroy();
    SDL_Quit();
}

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
