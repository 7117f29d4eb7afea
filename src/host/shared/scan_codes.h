#pragma once
// SDL key positions as the PC keyboard sends them: scan code set 1, make and break.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/keyboard_controller.h"

constexpr std::uint8_t kExtendedKeyPrefix = 0xE0; // sent before the code of a grey key

// One key of the PC keyboard: its set 1 make code, and whether it is a grey (0xE0) key.
struct ScanCodeEntry {
    SDL_Scancode key;
    std::uint8_t makeCode;
    bool extended;
};

// Every SDL key position the PC keyboard has, one row each.
std::span<const ScanCodeEntry> scanCodeTable();

// The bytes of one key event, in the order the keyboard sends them.
struct ScanBytes {
    std::uint8_t bytes[2] = {};
    std::size_t count = 0;
};

// What the keyboard sends when the key goes down (or repeats) or comes up; no bytes for an SDL
// key the PC keyboard does not have.
ScanBytes scanCodeBytes(SDL_Scancode key, bool pressed);
