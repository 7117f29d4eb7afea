#pragma once
// How the window's picture reaches the display: one presenter, chosen as the window is made
// (a GPU renderer, the window's own pixels, or those pixels shared with the X server).
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/sdl/video/surface_presenter.h"
#include "host/shared/screen_converter.h"
#include "host/shared/text_screen.h"

// What the window shows: the graphics screen converted from video memory, or the text mode's
// cells, both in the layout the presenter takes.
struct ShownPicture {
    ScreenConverter* converter = nullptr;
    TextRenderer* text = nullptr;
    bool textShown = false;  // the text mode's cells rather than the graphics screen
    TextPicture textPicture; // what the text mode shows
};

// Both pictures are kept in the layout the presenter takes.
void pictureSetLayout(ShownPicture& picture, PixelLayout layout);
// The words of the picture shown now, kScreenWidth a row.
const std::uint32_t* picturePixels(const ShownPicture& picture);
// Draws what changed (everything, when whole) into the target's pixels, converted again first
// where the target takes another layout, and the parts of the target to send into changed.
void pictureDrawIntoTarget(ShownPicture& picture, const PixelTarget& target, PixelLayout layout,
                           bool whole, const std::vector<RowRun>& runs,
                           std::vector<SDL_Rect>& changed);

enum class PresentResult {
    Shown,    // the picture is on the display
    NotShown, // nothing could be drawn now; the next present draws everything
    GaveUp,   // nor ever will be: the window's own pixels take over
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Whether a present can draw now (a renderer whose texture is gone cannot).
    virtual bool ready() const { return true; }
    // Presents the runs of the picture that changed, or all of it when whole.
    virtual PresentResult present(ShownPicture& picture, const std::vector<RowRun>& runs,
                                  bool whole) = 0;
    // The renderer's targets were lost (SDL_RENDER_TARGETS_RESET, SDL_RENDER_DEVICE_RESET):
    // true when everything is to be drawn again.
    virtual bool targetsReset(ShownPicture& /*picture*/) { return false; }
    // Whether the picture goes through the window's own pixels (no GPU) rather than a renderer.
    virtual bool drawsWindowPixels() const { return true; }
    // Whether those pixels are in memory shared with the X server (sent without waiting for it).
    virtual bool sharesPixelsWithServer() const { return false; }
    // Whether the X server draws those pixels at the window's size from the screen's own.
    virtual bool scaledByServer() const { return false; }
};
