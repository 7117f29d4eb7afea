#pragma once
// PNG files through libpng, written whole by the output rule (files/output_file.h).
#include <cstdint>
#include <string>
#include <vector>

#include "files/output_file.h"

enum class PngColours {
    Rgb,     // 3 bytes a pixel
    Rgba,    // 4 bytes a pixel
    Indexed, // 1 byte a pixel, an index into a 256-colour palette
};

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngColours colours = PngColours::Rgb;
    const std::uint8_t* pixels = nullptr;  // rows top to bottom, without padding
    const std::uint8_t* palette = nullptr; // Indexed: 256 x (red, green, blue)
};

// The 8-bit PNG of picture at libpng's default compression; false with the reason in reason.
bool encodePng(const PngPicture& picture, std::vector<std::uint8_t>& bytes, std::string& reason);
// encodePng written to path.
OutputResult writePngFile(const std::string& path, const PngPicture& picture);
