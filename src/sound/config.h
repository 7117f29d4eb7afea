#pragma once
// The kit's settings and VORTELIX.CFG: seven little-endian 16-bit values, 14 bytes, no header.
#include <cstdint>

struct SoundConfig {
    std::int16_t deviceNumber = -1; // 0 GUS, 1 PAS, 2 WSS, 3 SB, 4 No Sound; -1 detect
    std::int16_t cardType = -1;     // model within the device, from 1; -1 not set
    std::uint16_t ioPort = 0xFFFF;  // 0xFFFF not set
    std::int16_t irqNumber = -1;
    std::int16_t dmaChannel = -1;
    std::uint16_t mixingRate = 44100;
    std::uint16_t outputMode = 0; // bits: 1 mono, 2 stereo, 4 8-bit, 8 16-bit; 0 device's choice
};
extern SoundConfig soundConfig;

constexpr std::uint16_t kOutputMono = 1;
constexpr std::uint16_t kOutputStereo = 2;
constexpr std::uint16_t kOutput8Bit = 4;
constexpr std::uint16_t kOutput16Bit = 8;

void soundSetDefaults();
// exists = 1 when the file can be opened for reading. Returns 0.
std::uint16_t soundFileExists(const char* fileName, std::int16_t* exists);
// Failures go to soundError.
std::uint16_t soundLoadConfig(const char* fileName);
// 1 when every question was answered, 0 when cancelled.
std::uint16_t soundRunSetup();
// Failures go to soundError.
std::uint16_t soundSaveConfig(const char* fileName);

// The work of soundLoadConfig and soundSaveConfig, giving back the error code (0 success) instead
// of reporting it. A short file leaves the values read before the short one in soundConfig.
std::uint16_t soundReadConfigFile(const char* fileName);
std::uint16_t soundWriteConfigFile(const char* fileName);
