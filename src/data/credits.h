#pragma once
// The closing credits: nine lines at fixed places (not centred by width), in font codes.
#include <cstdint>

struct CreditLine {
    std::uint16_t x;
    std::uint16_t y;
    const char* text;
};

constexpr int kCreditLineCount = 9;
extern const CreditLine creditLines[kCreditLineCount];
