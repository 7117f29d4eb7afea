#pragma once
// Reads a PNG file back as RGB, with what its header said.
#include <cstdint>
#include <filesystem>
#include <vector>

struct DecodedPng {
    std::uint32_t width = 0, height = 0, format = 0; // format: libpng's simplified-API format
    std::vector<std::uint8_t> pixels;                // RGB; empty when it cannot be read
};

DecodedPng decodePng(const std::filesystem::path& file);
