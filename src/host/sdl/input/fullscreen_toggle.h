#pragma once
// Alt+Enter (either Enter): the key the window keeps for switching between a window and the
// full screen, in the program's window and in the text window alike.
#include <SDL.h>

inline bool isFullscreenToggle(const SDL_KeyboardEvent& key) {
    return (key.keysym.scancode == SDL_SCANCODE_RETURN ||
            key.keysym.scancode == SDL_SCANCODE_KP_ENTER) &&
           (key.keysym.mod & KMOD_ALT) != 0;
}
