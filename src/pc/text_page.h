#pragma once
// How the console shows the 80 x 25 text page: code page 437 as UTF-8, VGA attributes as ANSI
// colours.
#include <cstdint>
#include <string>

// The UTF-8 bytes of a code page 437 character (its glyph, also for 00h-1Fh and 7Fh; 00h is a
// space).
const char* cp437ToUtf8(std::uint8_t character);
// The SGR sequence for a VGA attribute: foreground 30-37/90-97, background 40-47/100-107.
std::string sgrForAttribute(std::uint8_t attribute);
// The bytes that show kTextMemoryBytes of cells. For a terminal: clear, each row drawn at its
// place, attributes reset, the cursor put at (cursorRow, cursorColumn) counted from 0. Otherwise
// 25 lines, each starting with the SGR of its first cell, a new SGR wherever the attribute
// changes, and "\x1b[0m\n" at its end. Without colours the same characters and places, no SGR.
std::string renderTextPage(const std::uint8_t* cells, int cursorRow, int cursorColumn,
                           bool terminal, bool colours = true);
