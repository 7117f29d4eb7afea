#pragma once
// Key positions as the PC keyboard sends them: scan code set 1, make and break. A position is
// named by its USB HID keyboard usage (which SDL's scan codes are) or by a browser's
// KeyboardEvent.code, so every host maps keys through the one table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/keyboard_controller.h"

constexpr std::uint8_t kExtendedKeyPrefix = 0xE0; // sent before the code of a grey key
constexpr std::size_t kKeyUsages = 256;           // the keyboard page's usages, 0 to 255

// One key of the PC keyboard: its position, its set 1 make code, and whether it is a grey
// (0xE0) key.
struct ScanCodeEntry {
    std::uint16_t usage; // HID keyboard usage
    const char* code;    // KeyboardEvent.code; nullptr where a browser names the position
                         // by another row's code
    std::uint8_t makeCode;
    bool extended;
};

// Every key position the PC keyboard has, one row each.
std::span<const ScanCodeEntry> scanCodeTable();

// The bytes of one key event, in the order the keyboard sends them.
struct ScanBytes {
    std::uint8_t bytes[2] = {};
    std::size_t count = 0;
};

// What the keyboard sends when the key at this HID usage goes down (or repeats) or comes up; no
// bytes for a position the PC keyboard does not have.
ScanBytes scanCodeBytes(int usage, bool pressed);
// The same for a position a browser names by KeyboardEvent.code ("KeyA", "ArrowUp").
ScanBytes scanCodeBytesForCode(std::string_view code, bool pressed);
