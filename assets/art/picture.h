#pragma once
// Palette-indexed pictures and the 256-colour tables they are shown through.
#include <cstdint>
#include <string>
#include <vector>

#include "raster.h"

struct ColourTable {
    std::uint8_t rgb[768] = {};
};

void setColour(ColourTable& table, int index, Rgb colour);
Rgb colourOf(const ColourTable& table, int index);

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> index;
};

inline std::uint8_t& at(Picture& p, int x, int y) {
    return p.index[static_cast<std::size_t>(y) * p.width + x];
}

// Picks count colours that represent the samples well (k-means, deterministic).
std::vector<Rgb> fitColours(const std::vector<Rgb>& samples, int count);
// Every pixel becomes the nearest of the allowed indices, or forced[i] where that is >= 0.
Picture quantise(const Canvas& canvas, const ColourTable& table, const std::vector<int>& allowed,
                 const std::vector<int>& forced = {});
std::vector<int> indexRange(int first, int last);

// 8-bit palette PNG whose pixel values are the picture's indices; throws on failure.
void writeIndexedPng(const std::string& path, const Picture& picture, const ColourTable& table);
// The 768 bytes of the table as a raw file.
void writeTable(const std::string& path, const ColourTable& table);
