#pragma once
// The keyboard controller as the host drives it: one scan-code byte at a time.
#include <cstdint>

// Puts the byte in the data latch (port 60h), traces "key XX" and raises IRQ 1.
void keyboardControllerDeliver(std::uint8_t scanCode);
