#include "host/sdl/video/window_icon.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "vortelix_window_icon.h"

static_assert(kWindowIconSize == 0 ||
              sizeof kWindowIconRgba == std::size_t{kWindowIconSize} * kWindowIconSize * 4);

void windowIconSet(SDL_Window* window) {
    if constexpr (kWindowIconSize > 0) {
        // SDL reads the pixels and copies them; it never writes through this pointer.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(kWindowIconRgba), kWindowIconSize, kWindowIconSize, 32,
            kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon == nullptr) {
            return; // the window goes on with the desktop's own icon
        }
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}
