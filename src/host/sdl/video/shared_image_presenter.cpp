/*
 * Draws the shown picture into pixels an X11WindowImage hands out, then sends either the whole
 * image or the rectangles just drawn. The image supplies both the pixels and the layout that the
 * picture must be converted to.
 */
#include "host/sdl/video/shared_image_presenter.h"

#include <optional>

std::unique_ptr<SharedImagePresenter> SharedImagePresenter::open(SDL_Window* window,
                                                                 ShownPicture& picture) {
    std::unique_ptr<X11WindowImage> image = X11WindowImage::open(window);
    if (!image) {
        return nullptr;
    }
    pictureSetLayout(picture, image->layout());
    return std::unique_ptr<SharedImagePresenter>(new SharedImagePresenter(std::move(image)));
}

PresentResult SharedImagePresenter::present(ShownPicture& picture, const std::vector<RowRun>& runs,
                                            bool whole) {
    bool remade = false;
    const std::optional<PixelTarget> target = image_->pixels(remade);
    if (!target) {
        return PresentResult::GaveUp;
    }
    // Once the pixels were remade, the changed runs alone no longer suffice, so everything is
    // drawn and sent.
    whole = whole || remade;
    pictureDrawIntoTarget(picture, *target, image_->layout(), whole, runs, changedRects_);
    if (whole) {
        image_->sendAll();
    } else if (!changedRects_.empty()) {
        image_->send(changedRects_);
    }
    return PresentResult::Shown;
}
