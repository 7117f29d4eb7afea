/*
 * Chooses between the graphics and the text picture and draws the chosen one into a presenter's
 * pixel target, converting it again first if the target's layout differs.
 */
#include "host/sdl/video/presenter.h"

#include "pc/adapter.h"
#include "pc/dac.h"

void pictureSetLayout(ShownPicture& picture, PixelLayout layout) {
    picture.converter->setLayout(layout);
    picture.text->setLayout(layout);
}

const std::uint32_t* picturePixels(const ShownPicture& picture) {
    return picture.textShown ? picture.text->pixels() : picture.converter->pixels();
}

void pictureDrawIntoTarget(ShownPicture& picture, const PixelTarget& target, PixelLayout layout,
                           bool whole, const std::vector<RowRun>& runs,
                           std::vector<SDL_Rect>& changed) {
    const std::vector<RowRun>* rows = &runs;
    // The converter's layout speaks for both pictures, as pictureSetLayout changes them together.
    // After a switch the caller's runs describe the old conversion, so those returned by the new
    // update replace them.
    if (layout != picture.converter->layout()) {
        pictureSetLayout(picture, layout);
        rows = picture.textShown
                   ? &picture.text->update(picture.textPicture)
                   : &picture.converter->update(videoMemory(), kVideoMemoryBytes,
                                                adapterBytesPerScanLine(), dacTable());
    }
    const ViewportRect fit = fitScreen(target.width, target.height);
    changed.clear();
    if (whole) {
        // Only a whole draw clears, which blacks out the bars around the fit; a partial draw
        // leaves them untouched.
        targetClear(target);
        targetDrawRows(target, fit, picturePixels(picture), {RowRun{0, kScreenHeight}}, changed);
    } else {
        if (picture.textShown) {
            targetDrawRows(target, fit, picturePixels(picture), *rows, changed);
        } else {
            targetDrawRows(target, fit, *picture.converter, *rows, changed);
        }
    }
}
