#pragma once
// Image and Palette records and the loaders of picture and palette members.
#include <cstdint>

// One contiguous record: 16-bit width, 16-bit height (little-endian), then width x height
// colour indices row by row from the top. Pictures and font glyphs alike.
struct Image;

// A record is at most 65,535 bytes, so width x height is at most this.
constexpr std::uint32_t kMaxImagePixels = 65531;

inline std::uint16_t imageWidth(const Image* image) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(image);
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
inline std::uint16_t imageHeight(const Image* image) {
    auto* bytes = reinterpret_cast<const std::uint8_t*>(image);
    return static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
}
inline const std::uint8_t* imagePixels(const Image* image) {
    return reinterpret_cast<const std::uint8_t*>(image) + 4;
}
inline std::uint8_t* imagePixels(Image* image) {
    return reinterpret_cast<std::uint8_t*>(image) + 4;
}

// 256 x (red, green, blue), each 0..255; the DAC gets each value >> 2.
struct Palette {
    std::uint8_t rgb[768];
};

// A new Image from the named picture member, or nullptr. The library must be open.
Image* loadImage(const char* name);
// Returns 1; nullptr is ignored.
int freeImage(Image* image);
// A new Palette from the named palette member, or nullptr.
Palette* loadPalette(const char* name);
int freePalette(Palette* palette);
