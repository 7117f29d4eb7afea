#pragma once
// The DAC palette: read, set, 255-frame fades and the rotation of the text colours.
#include "res/image.h"

// The main screen's palette slot (member MDISK.PAL); cycleColours rotates its entries 80-88.
extern Palette* mainPalette;
// The fade's working copy on the 0..255 scale.
extern Palette fadeShadow;

void readPalette(Palette* destination);
void setPalette(const Palette* source);
// 255 display frames, from what the DAC shows to target.
void fadeToPalette(const Palette* target);
void cycleColours();
