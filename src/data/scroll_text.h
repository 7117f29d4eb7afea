#pragma once
// The scroll text: 67 NUL-terminated lines in font codes (digits as 0xC8 + d); "" is a blank line.
#include <array>

constexpr int kScrollLineCount = 67;
extern const std::array<const char*, kScrollLineCount> scrollLines;
