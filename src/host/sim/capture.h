#pragma once
// What the headless host writes of the virtual display.
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kDumpBytes = 640 * 480 + 768;

// The visible 640x480 bytes row by row without padding, then the 768 six-bit DAC bytes.
std::vector<std::uint8_t> captureDump();
// false when the file cannot be written.
bool writeDumpFile(const std::string& path);
// The screen as a 640x480 RGB PNG through the DAC.
bool writeSnapFile(const std::string& path);
bool writeTextFile(const std::string& path);
