#pragma once
// The setup's keys as bytes, for input without a terminal: Esc 1B, Enter 0D or 0A, Up ESC [ A,
// Down ESC [ B, Backspace 08 or 7F; any other byte is a typed character.
#include <cstddef>

#include "sound/setup_dialog.h"

constexpr std::size_t kSetupLongestKeyBytes = 3;

// Decodes the first key of bytes[0..count). Returns the bytes it took, or 0 when count is 0 or,
// before the end of input, the bytes could still become an arrow and more are needed.
std::size_t setupDecodeKey(const unsigned char* bytes, std::size_t count, bool endOfInput,
                           SetupKey* key);
