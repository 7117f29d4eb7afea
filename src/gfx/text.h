#pragma once
// Text with the bitmap font: strings (keyed on 0), two-digit readouts (opaque), widths.
#include <cstdint>

#include "res/font.h"

// The font table every text is drawn with (member FONT.FNT).
extern Font font;

void drawString(std::uint16_t x, std::uint16_t y, const char* text);
// Tens at (x, y), units at (x + 15, y), glyphs of codes 0x30 + digit, drawn opaque.
void drawTwoDigits(std::uint16_t x, std::uint16_t y, std::uint16_t value);
std::uint16_t textWidth(const char* text);
std::uint16_t centreX(const char* text);
