#pragma once
// The bitmap font: 256 glyph Images by character code; a glyph's width is its advance.
#include "res/image.h"

struct Font {
    Image* glyphs[256];
};

// Reads the named font member into font, whose entries are null or glyphs it owns (those are
// released first); 1 on success. 0 when the member is missing or not "NFNT" (the table is left
// as it was), or when memory runs out or the member ends inside a glyph (the whole glyphs read
// so far stay in the table for freeFont).
int loadFont(const char* name, Font* font);
// Releases every glyph and empties every entry; returns 1.
int freeFont(Font* font);
