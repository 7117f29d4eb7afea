#pragma once
// The main screen's song buttons as a click or a tap finds them: a host maps its pointer to a
// screen pixel (viewport.h) and asks here which F key, if any, the pixel stands for.
#include <cstdint>
#include <optional>

// The set-1 make code of the F key whose button covers screen pixel (x, y): the button stands at
// its song table place, as large as the disk's up picture of it. Nothing off the buttons, and
// nothing while the disk's pictures are not loaded.
std::optional<std::uint8_t> songKeyAt(int x, int y);
// Whether the screen shows a song row's button now: graphics mode, and video memory at the
// button's place holds its up or down picture pixel for pixel. Not so in the intro before the
// main screen is drawn, in the credits, in text mode or in the setup dialog.
bool songButtonShown(int row);
// The F key a click or tap at screen pixel (x, y) sends: that of a button the screen shows there.
std::optional<std::uint8_t> songKeyClickedAt(int x, int y);
