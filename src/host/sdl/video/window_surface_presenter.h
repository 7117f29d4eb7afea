#pragma once
// Presenting through SDL's window surface: the changed rows drawn into the window's own pixels,
// and only they sent to the display.
#include <SDL.h>

#include <memory>
#include <vector>

#include "host/sdl/video/presenter.h"

class WindowSurfacePresenter final : public Presenter {
  public:
    // Nothing when the window gives no surface, or one whose format does not take the
    // converter's words as they are.
    static std::unique_ptr<WindowSurfacePresenter> open(SDL_Window* window, ShownPicture& picture);
    // Takes over from pixels that could not be had, drawing everything at its first present.
    explicit WindowSurfacePresenter(SDL_Window* window) : window_(window) {}

    PresentResult present(ShownPicture& picture, const std::vector<RowRun>& runs,
                          bool whole) override;

  private:
    SDL_Window* window_ = nullptr;        // the surface goes with it
    SDL_Surface* drawnSurface_ = nullptr; // the window surface last drawn, and its size
    int drawnWidth_ = 0;
    int drawnHeight_ = 0;
    std::vector<SDL_Rect> changedRects_;
};
