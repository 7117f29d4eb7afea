#pragma once
// What the test program draws at each frame, shared with the tests that check its dumps.
#include <array>
#include <cstdint>

struct PatternWrite {
    std::uint32_t linear;  // the byte of video memory written
    std::uint8_t pixel;    // its new value
    std::uint8_t dacEntry; // the DAC entry set
    std::array<std::uint8_t, 3> dacComponents;
};

// Frame f (from 1) writes one byte somewhere in the visible screen, every bank in turn, and one
// DAC entry.
inline PatternWrite patternWrite(std::uint32_t frame) {
    PatternWrite write;
    write.linear = (frame * 65521u + frame * frame * 7u) % (640u * 480u);
    write.pixel = static_cast<std::uint8_t>(frame * 37u + 1u);
    write.dacEntry = static_cast<std::uint8_t>(frame * 3u);
    write.dacComponents = {static_cast<std::uint8_t>(frame & 63),
                           static_cast<std::uint8_t>((frame * 5) & 63),
                           static_cast<std::uint8_t>((frame * 11) & 63)};
    return write;
}

// The text page the program leaves: a few coloured cells on a blank page.
inline constexpr std::array<std::uint8_t, 4000> makePatternTextPage() {
    std::array<std::uint8_t, 4000> page{};
    for (std::size_t i = 0; i < page.size(); i += 2) {
        page[i] = 0x20;
        page[i + 1] = 0x0F;
    }
    const std::uint8_t banner[] = {0xDB, 0x1B, 0xDC, 0x1B, 0xDF, 0x01, 0xC4, 0x09, 'K', 0x0B};
    for (std::size_t i = 0; i < sizeof banner; ++i) {
        page[i] = banner[i];
    }
    return page;
}
inline constexpr std::array<std::uint8_t, 4000> kPatternTextPage = makePatternTextPage();
