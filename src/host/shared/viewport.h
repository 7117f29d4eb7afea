#pragma once
// Where the 640x480 screen goes in an output of some size, and which output pixels show which
// screen pixel: the arithmetic every presenter shares.
#include <optional>

// Where the screen goes in an output of this many pixels: the largest whole multiple that fits,
// centred; when even 1x does not fit, scaled down with the 4:3 aspect kept.
struct ViewportRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ViewportRect&) const = default;
};
ViewportRect fitScreen(int outputWidth, int outputHeight);

// The first of fitSize output pixels (from the fit's edge) that shows screen pixel screenIndex,
// of screenSize, or one after it: a column when the sizes are widths, a row when heights.
int firstTargetAtOrAfter(int screenIndex, int fitSize, int screenSize);

// The screen pixel that output pixel (x, y) shows, in an output of this many pixels: the inverse
// of the fit, as the presenters draw it; nothing in the bars around the screen.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};
std::optional<ScreenPoint> screenPixelAt(int x, int y, int outputWidth, int outputHeight);
