/*
 * Draws the screen picture into the SDL window's own surface and sends the window what changed.
 * Opening succeeds only if the surface's format maps to a pixel layout, which the shared picture
 * is then set to. Each present fetches the surface again, draws into it under a lock where SDL
 * needs one, then updates the window and remembers the surface drawn.
 */
#include "host/sdl/video/window_surface_presenter.h"

#include <cstdint>
#include <optional>

std::unique_ptr<WindowSurfacePresenter> WindowSurfacePresenter::open(SDL_Window* window,
                                                                     ShownPicture& picture) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return nullptr;
    }
    const std::optional<PixelLayout> layout = surfaceLayoutFor(surface->format->format);
    if (!layout) {
        return nullptr;
    }
    pictureSetLayout(picture, *layout);
    return std::make_unique<WindowSurfacePresenter>(window);
}

PresentResult WindowSurfacePresenter::present(ShownPicture& picture,
                                              const std::vector<RowRun>& runs, bool whole) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_); // made again after a resize
    if (surface == nullptr) {
        return PresentResult::NotShown;
    }
    const std::optional<PixelLayout> layout = surfaceLayoutFor(surface->format->format);
    if (!layout) {
        return PresentResult::NotShown;
    }
    // A new presenter has a null drawnSurface_, so its first present is whole. The size is
    // compared too, as a new surface can land at the old one's address.
    whole = whole || surface != drawnSurface_ || surface->w != drawnWidth_ ||
            surface->h != drawnHeight_;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return PresentResult::NotShown;
    }
    const PixelTarget target{static_cast<std::uint8_t*>(surface->pixels), surface->w, surface->h,
                             surface->pitch};
    pictureDrawIntoTarget(picture, target, *layout, whole, runs, changedRects_);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    // With no changed rectangles nothing is sent, yet the result is still Shown.
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!changedRects_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, changedRects_.data(),
                                     static_cast<int>(changedRects_.size()));
    }
    drawnSurface_ = surface;
    drawnWidth_ = surface->w;
    drawnHeight_ = surface->h;
    return PresentResult::Shown;
}
