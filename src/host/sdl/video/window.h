#pragma once
// The window that shows the graphics mode: opened hidden when the display is asked for, shown
// in graphics mode, closed in text mode.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/shared/screen_converter.h"
#include "host/shared/text_screen.h"
#include "host/shared/viewport.h"

// The scale the window opens at: 2 when a desktop of this usable size has room for it, else 1.
int initialWindowScale(int usableWidth, int usableHeight);

// The screen rows that share a byte with the 64 KB bank window at windowStart of video memory.
RowRun rowsUnderBankWindow(std::uint64_t windowStart, std::uint64_t pitch);
// The screen rows the program can have written since a look at video memory at window move count
// movesAtLook (kNoLook: every row): one run over those under the bank window now and under every
// block it reached into since.
constexpr std::uint64_t kNoLook = ~std::uint64_t{0};
RowRun rowsWrittenSince(std::uint64_t movesAtLook);

// Starts SDL's video once; false without an X or Wayland server (unless SDL_VIDEODRIVER names
// another) or when SDL cannot start it.
bool videoStart();
// Creates the hidden window with its renderer and texture, or, when SDL has no GPU renderer,
// with its own pixels to draw into; false when SDL cannot.
bool windowCreate();
bool windowExists();
void windowShow();
// Hides the window at once (the run is ending) and stops presenting.
void windowHide();
void windowDestroy();
// The title, now and for a window made again later.
void windowSetTitle(const std::string& title);
// Desktop fullscreen on the window's own monitor, or back.
void windowToggleFullscreen();
// Asks the desktop to bring the window to the front; nothing without one.
void windowRaise();
// Handles what the window and renderer report: exposure, size, a lost texture.
void windowHandleEvent(const SDL_Event& event);
// Presents the screen when video memory or the DAC changed since the last present, or the
// window needs drawing again.
void windowPresentIfChanged();
// Shows the text mode in the window (until windowShow) and presents what changed of it; the
// picture's cells stay readable until the next call.
void windowPresentText(const TextPicture& picture);
// The descriptor the window's X connection reads its events from, or -1 (no window, another
// video driver): a wait on it is a wait for the window's next event.
int windowEventDescriptor();
// Sends what the window's X connection holds for the server and reads what came; whether events
// are then waiting for SDL_PumpEvents. False without a window or on another video driver.
bool windowEventsPending();
// The screen pixel under a point of the shown graphics window, through the fit the presenters
// draw: in SDL's window coordinates (a mouse event's), or as fractions 0 to 1 of the window's
// width and height (a touch's). Nothing in the bars, in text mode or without a shown window.
std::optional<ScreenPoint> windowScreenPixelAt(int windowX, int windowY);
std::optional<ScreenPoint> windowScreenPixelAtFraction(float fractionX, float fractionY);
// Whether the window is shown and shows the text mode.
bool windowShowsText();
// Whether the window shows the screen through its own pixels (no GPU) rather than a renderer.
bool windowPresentsThroughSurface();
// Whether those pixels are in memory shared with the X server (sent without waiting for it).
bool windowSharesPixelsWithServer();
// Whether the X server draws those pixels at the window's size from the screen's own.
bool windowScaledByServer();
