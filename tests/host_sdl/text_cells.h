#pragma once
// Reads the window's text mode back from the virtual server's screen: which code page 437
// character each 8x16 cell shows in the colours of an attribute.
#include <cstdint>
#include <optional>
#include <string>

#include "real_host_runner.h"

// The sixteen VGA text colours as 0xRRGGBB.
std::uint32_t vgaTextColour(int index);

// Where the text mode's dots are: 640x400 dots in the middle of the 640x480 screen, which sits
// at the window's largest whole scale, centred.
struct TextCells {
    int left = 0; // screen position of the top left dot of cell (0, 0)
    int top = 0;
    int scale = 1;
};
std::optional<TextCells> textCellsIn(const WindowGeometry& window, const ScreenImage& screen);

// Whether every dot of the cell shows the character's glyph, foreground where it has a dot and
// background elsewhere, in the attribute's colours (high four bits the background).
bool cellShows(const ScreenImage& screen, const TextCells& cells, int row, int column,
               std::uint8_t character, std::uint8_t attribute);
// The row's 80 cells read as characters in that attribute: a blank reads as a space, a cell that
// shows no character in those colours as '~'.
std::string rowText(const ScreenImage& screen, const TextCells& cells, int row,
                    std::uint8_t attribute);
