#pragma once
// The resource slots: every picture, palette and the font loaded from the library at start-up.
// A slot is empty (nullptr) until loaded and emptied when released, so nothing goes twice.
#include <cstdint>

#include "res/image.h"

constexpr int kDecorationCount = 4;
constexpr int kButtonImageCount = 24;
// Index into decorationImages, in the order they are loaded.
enum Decoration { kDecorationCbw = 0, kDecorationCcbw, kDecorationClw, kDecorationCclw };

// mainPalette (gfx/palette.h) and the font table (gfx/text.h) are slots too.
struct ResourceSlots {
    Image* buttonImages[kButtonImageCount]; // F1 up, F1 down, ..., F12 up, F12 down
    Image* decorationImages[kDecorationCount];
    Palette* logoPalette;
    Image* logoImage;
    Image* titleImage;
    Image* frameImage;
};
extern ResourceSlots resources;
// 1 once the intro set has been released.
extern std::uint16_t introReleased;

// Opens VORTELIX.GFX and loads the 34 members in their order; 0 at the first failure, leaving
// what was loaded in its slots.
int loadResources();
// Releases every slot that is not empty and empties it.
void releaseResources();
// The first call releases the intro set (frame, title, logo, logo palette, decorations).
void releaseIntroResources();
