#pragma once
// What the headless host writes of the virtual display.
#include <cstdint>
#include <string>
#include <vector>

#include "files/output_file.h"

constexpr std::size_t kDumpBytes = 640 * 480 + 768;

// The visible 640x480 bytes row by row without padding, then the 768 six-bit DAC bytes.
std::vector<std::uint8_t> captureDump();
// Each written whole by the output rule, or the reason it could not be.
OutputResult writeDumpFile(const std::string& path);
// The screen as a 640x480 RGB PNG through the DAC.
OutputResult writeSnapFile(const std::string& path);
// The 4000 bytes of the text page.
OutputResult writeTextFile(const std::string& path);
