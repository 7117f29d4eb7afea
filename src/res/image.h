#pragma once
// Image and Palette records and the loaders of picture and palette members.
#include <cstdint>

#include "pc/little_endian.h"
#include "res/image_format.h"

// One contiguous record: 16-bit width, 16-bit height (little-endian), then width x height
// colour indices row by row from the top. Pictures and font glyphs alike.
struct Image;

inline std::uint16_t imageWidth(const Image* image) {
    return readLe16(reinterpret_cast<const std::uint8_t*>(image));
}
inline std::uint16_t imageHeight(const Image* image) {
    return readLe16(reinterpret_cast<const std::uint8_t*>(image) + 2);
}
inline const std::uint8_t* imagePixels(const Image* image) {
    return reinterpret_cast<const std::uint8_t*>(image) + kImageHeaderBytes;
}
inline std::uint8_t* imagePixels(Image* image) {
    return reinterpret_cast<std::uint8_t*>(image) + kImageHeaderBytes;
}

// 256 x (red, green, blue), each 0..255; the DAC gets each value >> 2.
struct Palette {
    std::uint8_t rgb[kPaletteBytes];
};

// A new Image from the named picture member, or nullptr. The library must be open.
Image* loadImage(const char* name);
// Returns 1; nullptr is ignored.
int freeImage(Image* image);
// A new Palette from the named palette member, or nullptr.
Palette* loadPalette(const char* name);
int freePalette(Palette* palette);
