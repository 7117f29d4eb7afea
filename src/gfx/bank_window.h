#pragma once
// What the drawing operations share with the banked display beyond display.h (gfx only).
#include <cstdint>

// The 64 KB bank window as the host sees it; refreshed after every window function call, so it
// is valid until the next one. Null until the first bank is selected.
extern std::uint8_t* bankWindow;

// BytesPerScanLine of the mode that was set (word at offset 16 of modeInfo).
std::uint16_t bytesPerScanLine();
