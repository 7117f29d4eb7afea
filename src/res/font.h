#pragma once
// The bitmap font: 256 glyph Images by character code; a glyph's width is its advance.
#include "res/image.h"

struct Font {
    Image* glyphs[256];
};

// Reads the named font member into font; 1 on success, 0 on failure.
int loadFont(const char* name, Font* font);
// Releases every glyph and empties every entry; returns 1.
int freeFont(Font* font);
