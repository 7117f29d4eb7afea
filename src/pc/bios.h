#pragma once
// BIOS video services (INT 10h), the VBE functions within them, far calls and real-mode memory.
#include <cstdint>

constexpr std::uint16_t kVideoSegment = 0xA000; // the 64 KB bank window
constexpr std::uint16_t kTextSegment = 0xB800;  // colour text memory
constexpr std::uint16_t kVbeReturnControllerInfo = 0x4F00;
constexpr std::uint16_t kVbeReturnModeInfo = 0x4F01;
constexpr std::uint16_t kVbeSetMode = 0x4F02;
constexpr std::uint16_t kVbeSuccess = 0x004F;
constexpr std::uint8_t kBiosSetVideoMode = 0x00;      // AH = 00h, AL = mode
constexpr std::uint8_t kBiosSetCursorPosition = 0x02; // AH = 02h, BH = page, DH = row, DL = column
constexpr std::uint8_t kTextMode80x25 = 0x03;
constexpr std::uint16_t kVbeWindowFunctionSet = 0x0000; // BH = 0: set the window position

// The registers INT 10h and a far call of WinFuncPtr read and write. ES:DI is modelled as a
// pointer to the caller's buffer, since the program's records live in its own memory.
struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint8_t* esdi = nullptr;
};

// INT 10h: AX 4F00h/4F01h/4F02h (VBE), AH 00h (set mode: 03h text), AH 02h (cursor).
void videoInterrupt(Registers& registers);
// INT 10h AX 0003h: 80x25 colour text mode 3, text memory cleared; also leaves any graphics mode.
// Every way back to text (failures, the kit's errors, the exit page) goes through here.
void biosSetTextMode();

// A far call to segment:offset (high word segment). The adapter's window function lives at the
// WinFuncPtr its mode information gives; a call anywhere else does nothing.
void farCall(std::uint32_t address, Registers& registers);

// The host address of real-mode memory at segment:offset. A000h is the bank window (64 KB,
// valid until the next window function call), B800h the 4,000 bytes of text memory, C000h the
// adapter's ROM (where VideoModePtr points). Anything else gives nullptr.
std::uint8_t* realModePointer(std::uint16_t segment, std::uint16_t offset);
// The same for a far pointer as stored in a VBE block (offset in the low word, segment high).
std::uint8_t* farPointer(std::uint32_t address);
