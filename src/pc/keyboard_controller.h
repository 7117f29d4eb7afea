#pragma once
// The keyboard controller as the host drives it: one scan-code byte at a time.
#include <cstdint>

// Scan code set 1, as the keyboard sends it: a key's break code is its make code | kScanBreakBit.
constexpr std::uint8_t kScanBreakBit = 0x80;
constexpr std::uint8_t kScanEscMake = 0x01;
constexpr std::uint8_t kScanEscBreak = kScanEscMake | kScanBreakBit;

// Puts the byte in the data latch (port 60h), traces "key XX" and raises IRQ 1.
void keyboardControllerDeliver(std::uint8_t scanCode);
