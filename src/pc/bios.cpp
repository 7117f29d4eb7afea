/*
 * Answers interrupt 10h by passing each request to the adapter model, and turns real-mode
 * addresses into host pointers. AX is first compared whole, for the VBE functions, and then split
 * into AH and AL for the older BIOS ones. The window function can be reached by interrupt or by
 * far call, and both end in the same adapter routine. No state is kept here.
 */
#include "pc/bios.h"

#include "pc/adapter.h"
#include "pc/internal.h"

namespace {
constexpr std::uint8_t kKeepMemoryBit = 0x80; // AL bit 7 of set mode: do not clear memory
constexpr std::uint8_t kModeNumberBits = 0x7F;
constexpr std::uint16_t kAdapterRomSegment = 0xC000;
constexpr std::uint16_t kVbeWindowControl = 0x4F05; // the window function through INT 10h
} // namespace

void videoInterrupt(Registers& registers) {
    switch (registers.ax) {
    case kVbeReturnControllerInfo:
        adapterControllerInfo(registers);
        return;
    case kVbeReturnModeInfo:
        adapterModeInfo(registers);
        return;
    case kVbeSetMode:
        adapterSetMode(registers);
        return;
    case kVbeWindowControl:
        adapterWindowFunction(registers);
        return;
    default:
        // An unlisted VBE number such as 4F03h goes on with AH 4Fh, which matches neither function
        // below, so the registers come back unchanged.
        break;
    }
    const std::uint8_t function = static_cast<std::uint8_t>(registers.ax >> 8);
    const std::uint8_t argument = static_cast<std::uint8_t>(registers.ax);
    if (function == kBiosSetVideoMode) {
        // Only the colour text mode is modelled; other BIOS modes are ignored.
        if ((argument & kModeNumberBits) == kTextMode80x25) {
            // AL 83h masks to mode 3 with bit 7 set, so this passes false and the memory is kept.
            adapterSetTextMode((argument & kKeepMemoryBit) == 0);
        }
    } else if (function == kBiosSetCursorPosition) {
        // Page 0 is the only page; the cursor of other pages is not modelled.
        if ((registers.bx >> 8) == 0) {
            adapterSetCursor(registers.dx >> 8, registers.dx & 0xFF);
        }
    }
}

void biosSetTextMode() {
    Registers registers;
    registers.ax = static_cast<std::uint16_t>(kBiosSetVideoMode << 8 | kTextMode80x25);
    videoInterrupt(registers);
}

void farCall(std::uint32_t address, Registers& registers) {
    if (adapterIsWindowFunction(address)) {
        adapterWindowFunction(registers);
    }
}

std::uint8_t* realModePointer(std::uint16_t segment, std::uint16_t offset) {
    switch (segment) {
    case kVideoSegment:
        return adapterWindowPointer(offset);
    case kTextSegment:
        // The check covers the first byte only; a caller must stop at the end of text memory
        // itself.
        return offset < kTextMemoryBytes ? textMemory() + offset : nullptr;
    case kAdapterRomSegment:
        return adapterRomPointer(offset);
    default:
        return nullptr;
    }
}

std::uint8_t* farPointer(std::uint32_t address) {
    // B80000A0h splits into segment B800h and offset 00A0h, byte 160 of text memory.
    return realModePointer(static_cast<std::uint16_t>(address >> 16),
                           static_cast<std::uint16_t>(address));
}
