#pragma once
// The banked 640x480x256 display (VBE mode 101h) through the 64 KB window at A000h.
#include <cstdint>

struct DisplayState {
    std::uint16_t currentBank = 0xFFFF; // 0xFFFF: no bank known to be selected
    std::uint16_t bankShift = 0;        // window position of bank b is b << bankShift
    std::uint8_t vbeInfo[256] = {'V', 'E', 'S', 'A'};
    std::uint8_t modeInfo[256] = {};
};
extern DisplayState display;

// 1 when the mode is set and banked access is ready; 0 with the display back in text mode 3.
std::uint16_t vesaSetMode(std::uint16_t mode);
// Stores bank in currentBank and moves windows A then B to bank << bankShift.
void selectBank(std::uint16_t bank);
void putPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
// Returns at the start of the next vertical retrace.
void waitRetrace();
