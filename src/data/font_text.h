#pragma once
// Texts as the font codes them: a digit d inside a displayed text is the code 0xC8 + d, so the
// readable source of a line is converted at compile time.
#include <cstddef>

constexpr unsigned char kTextDigitZero = 0xC8;

constexpr char fontTextByte(char c) {
    return (c >= '0' && c <= '9') ? static_cast<char>(kTextDigitZero + (c - '0')) : c;
}

template <std::size_t N> struct FontText {
    char bytes[N] = {};
    constexpr FontText(const char (&source)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            bytes[i] = fontTextByte(source[i]);
        }
    }
};
