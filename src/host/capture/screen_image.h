#pragma once
// The virtual display as both hosts capture it: video memory's visible 640x480 and the DAC on the
// 0..255 scale, and a PNG of the two.
#include <cstdint>
#include <string>
#include <vector>

#include "files/output_file.h"

struct ScreenImage {
    std::vector<std::uint8_t> pixels; // 640 x 480 colour indices, row by row without padding
    // 256 x (red, green, blue) on the 0..255 scale, as dacComponentTo8Bits shows them.
    std::vector<std::uint8_t> palette;
};

// The screen now; rows an odd pitch pushes past video memory show colour 0.
ScreenImage screenImage();
// The 768 six-bit DAC components on the 0..255 scale.
std::vector<std::uint8_t> screenPaletteOf(const std::uint8_t* dac);
// 640 x 480 x (red, green, blue).
std::vector<std::uint8_t> screenRgb(const ScreenImage& image);
// A 640x480 RGB PNG of image, there whole or not at all.
OutputResult writeScreenPng(const std::string& path, const ScreenImage& image);
