/*
 * Maps between the 640x480 screen and an output of another size: fitScreen places the screen,
 * screenPixelAt goes back from an output pixel through that same rectangle, and
 * firstTargetAtOrAfter goes forward along one axis.
 */
#include "host/shared/viewport.h"

#include <algorithm>
#include <cstdint>

#include "pc/adapter.h"

ViewportRect fitScreen(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) {
        return {};
    }
    // An output of 1920x1080 gives min(3, 2) = 2, so 1280x960 at (320, 60).
    const int wholeScale = std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight);
    ViewportRect rect;
    if (wholeScale >= 1) {
        rect.width = kScreenWidth * wholeScale;
        rect.height = kScreenHeight * wholeScale;
    } else if (outputWidth * kScreenHeight <= outputHeight * kScreenWidth) {
        rect.width = outputWidth; // narrower than 4:3: full width, bars above and below
        // 500x480 gives a height of 375. The minimum of 1 keeps a very thin output from getting a
        // zero size, by which screenPixelAt would divide.
        rect.height = std::max(1, outputWidth * kScreenHeight / kScreenWidth);
    } else {
        rect.height = outputHeight;
        rect.width = std::max(1, outputHeight * kScreenWidth / kScreenHeight);
    }
    rect.x = (outputWidth - rect.width) / 2;
    rect.y = (outputHeight - rect.height) / 2;
    return rect;
}

int firstTargetAtOrAfter(int screenIndex, int fitSize, int screenSize) {
    // Division rounded up: screen pixel 3 of 640 in a fit of 320 gives 1.5, so 2.
    return static_cast<int>((static_cast<std::int64_t>(screenIndex) * fitSize + screenSize - 1) /
                            screenSize);
}

std::optional<ScreenPoint> screenPixelAt(int x, int y, int outputWidth, int outputHeight) {
    const ViewportRect fit = fitScreen(outputWidth, outputHeight);
    // An output without area has a 0x0 fit, so every point leaves here before the divisions.
    if (x < fit.x || y < fit.y || x >= fit.x + fit.width || y >= fit.y + fit.height) {
        return std::nullopt;
    }
    // Output row r of the fit shows screen row r * kScreenHeight / fit.height, and so columns.
    return ScreenPoint{
        static_cast<int>(static_cast<std::int64_t>(x - fit.x) * kScreenWidth / fit.width),
        static_cast<int>(static_cast<std::int64_t>(y - fit.y) * kScreenHeight / fit.height)};
}
