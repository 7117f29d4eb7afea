#pragma once
// The frame-paced opening and the drawing of the main screen: 1,028 frames in all.
#include "res/image.h"

// All zero once the intro has filled it; the fades to black use it.
extern Palette blackPalette;

void introAndMainScreen();
// The main screen's twelve layout items, drawn while the palette is black.
void drawMainScreen();
