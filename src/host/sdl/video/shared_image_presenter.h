#pragma once
// Presenting through the window's pixels shared with its X server (x11_window_image.h): sent
// without waiting, and drawn at the window's size by the server where it scales.
#include <SDL.h>

#include <memory>
#include <vector>

#include "host/sdl/video/presenter.h"
#include "host/sdl/video/x11_window_image.h"

class SharedImagePresenter final : public Presenter {
  public:
    // Nothing where the window's X server does not share pixels with this program.
    static std::unique_ptr<SharedImagePresenter> open(SDL_Window* window, ShownPicture& picture);

    // Gives up when the pixels cannot be had at the window's new size: the window's own
    // pixels take over from the next present, drawn whole, rather than a try at every frame.
    PresentResult present(ShownPicture& picture, const std::vector<RowRun>& runs,
                          bool whole) override;
    bool sharesPixelsWithServer() const override { return true; }
    bool scaledByServer() const override { return image_->scaledByServer(); }

  private:
    explicit SharedImagePresenter(std::unique_ptr<X11WindowImage> image)
        : image_(std::move(image)) {}

    std::unique_ptr<X11WindowImage> image_;
    std::vector<SDL_Rect> changedRects_;
};
