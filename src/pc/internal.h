#pragma once
// What the parts of the virtual PC ask of one another; not for the program's code.
#include <cstdint>

#include "pc/bios.h"

// DAC ports 3C7h, 3C8h, 3C9h.
std::uint8_t dacPortRead(std::uint16_t port);
void dacPortWrite(std::uint16_t port, std::uint8_t value);

// The keyboard controller's data latch (port 60h).
std::uint8_t keyboardControllerLatch();

// The adapter's part of INT 10h and of far calls.
void adapterControllerInfo(Registers& registers);
void adapterModeInfo(Registers& registers);
void adapterSetMode(Registers& registers);
// BIOS mode 3; bit 7 of AL (keep memory) gives clearMemory false.
void adapterSetTextMode(bool clearMemory);
void adapterSetCursor(int row, int column);
// True when address is the window function that WinFuncPtr gives.
bool adapterIsWindowFunction(std::uint32_t address);
void adapterWindowFunction(Registers& registers);
// Real-mode memory of the adapter: the A000h window and the C000h ROM (nullptr past its end).
std::uint8_t* adapterWindowPointer(std::uint16_t offset);
std::uint8_t* adapterRomPointer(std::uint16_t offset);
// True when text memory holds anything but blank cells (space, light grey on black).
bool adapterTextPageHoldsAnything();
