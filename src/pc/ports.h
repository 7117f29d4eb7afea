#pragma once
// I/O ports of the virtual PC, as the program reaches them with IN and OUT.
#include <cstdint>

constexpr std::uint16_t kPicCommand = 0x20;    // master interrupt controller command port
constexpr std::uint8_t kEndOfInterrupt = 0x20; // non-specific EOI command
constexpr std::uint16_t kKeyboardData = 0x60;  // keyboard controller data latch
constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
constexpr std::uint16_t kInputStatus1 = 0x3DA;
constexpr std::uint8_t kVerticalRetraceBit = 0x08; // bit 3 of input status 1

// Reads a port; unmodelled ports read 0xFF (an open bus).
std::uint8_t inPort(std::uint16_t port);
// Writes a port; unmodelled ports ignore the write.
void outPort(std::uint16_t port, std::uint8_t value);

// Number of end-of-interrupt commands the interrupt controller has accepted.
std::uint32_t picEndOfInterruptCount();
