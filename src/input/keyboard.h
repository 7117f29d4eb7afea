#pragma once
// The keyboard interrupt handler: the last raw scan code and whether Esc is held.
#include <cstdint>

extern std::uint8_t lastScanCode; // last byte from port 60h (set 1: make, break, prefix)
extern std::uint16_t escPressed;  // 1 while Esc is down

void keyboardInstall();
void keyboardRemove();
void keyboardInterrupt();
