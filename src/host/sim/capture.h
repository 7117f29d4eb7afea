#pragma once
// What the headless host writes of the virtual display.
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kDumpBytes = 640 * 480 + 768;

// The visible 640x480 bytes row by row without padding, then the 768 six-bit DAC bytes.
std::vector<std::uint8_t> captureDump();
// The screen through the DAC, 640 x 480 x (red, green, blue), each component as
// dacComponentTo8Bits shows it.
std::vector<std::uint8_t> captureRgb();
// The 256 DAC entries of a dump (768 six-bit components) on the 0..255 scale, as shown.
std::vector<std::uint8_t> capturePalette(const std::uint8_t* dac);
// false when the file cannot be written.
bool writeDumpFile(const std::string& path);
bool writeSnapFile(const std::string& path);
bool writeTextFile(const std::string& path);
