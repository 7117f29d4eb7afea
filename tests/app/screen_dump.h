#pragma once
// A --dump file of vortelix-sim: 640 x 480 pixels row by row, then the 768 DAC bytes.
#include <cstdint>
#include <filesystem>
#include <vector>

struct ScreenDump {
    std::vector<std::uint8_t> bytes;

    bool valid() const { return bytes.size() == 640 * 480 + 768; }
    std::uint8_t pixel(int x, int y) const { return bytes[y * 640 + x]; }
    // Component c (0 red, 1 green, 2 blue) of DAC entry i, 6 bits.
    std::uint8_t dac(int i, int c) const { return bytes[640 * 480 + i * 3 + c]; }
    std::vector<std::uint8_t> dacBytes() const { return {bytes.begin() + 640 * 480, bytes.end()}; }
};

ScreenDump readDump(const std::filesystem::path& path);
// The DAC a palette of 0..255 components gives (each >> 2).
std::vector<std::uint8_t> dacOf(const std::vector<std::uint8_t>& palette);
