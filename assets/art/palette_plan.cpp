#include "artwork.h"

void planMainPalette(ColourTable& main) {
    setColour(main, kBlack, rgbHex(0x000000));
    setColour(main, kStripColour, rgbHex(0x05071A));
    setColour(main, kBackdrop, rgbHex(0x0F0B36));
    // A loop of nine, so each rotation by one sends a wave of light through the letters.
    const std::uint32_t ramp[9] = {0x1ECFF2, 0x74B9FF, 0xFFFFFF, 0xFFD54A, 0xFF8A1E,
                                   0xFFD54A, 0xFFFFFF, 0x74B9FF, 0x1ECFF2};
    for (int i = 0; i < 9; ++i) {
        setColour(main, kRampFirst + i, rgbHex(ramp[i]));
    }
    // LCD: 89 the ghost of unlit segments, 90..95 from the segment edge to its core.
    const std::uint32_t lcd[7] = {0x07110F, 0x0D3A30, 0x12604C, 0x1C8C6C,
                                  0x2CC094, 0x5CEBBE, 0xA8FFE2};
    for (int i = 0; i < 7; ++i) {
        setColour(main, kLcdFirst + i, rgbHex(lcd[i]));
    }
    setColour(main, kWhite, rgbHex(0xFFFFFF));
}
