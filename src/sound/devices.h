#pragma once
// The kit's sound devices, their models and what the setup asks of each, and their detection.
#include <cstdint>

constexpr int kDeviceCount = 5;
constexpr std::int16_t kDeviceGravisUltraSound = 0;
constexpr std::int16_t kDeviceProAudioSpectrum = 1;
constexpr std::int16_t kDeviceWindowsSoundSystem = 2;
constexpr std::int16_t kDeviceSoundBlaster = 3;
constexpr std::int16_t kDeviceNoSound = 4;

struct SoundDevice {
    const char* name;
    int modelCount;
    const char* models[5]; // cardType k is models[k - 1]
    int portCount;
    std::uint16_t ports[6];
    bool asksPort, asksIrq, asksDma, asksMixingRate, asksOutputMode;
    std::uint16_t outputModes; // the kOutput* bits it supports
    // How its mixing resamples: 1 takes the nearest sample point, as the card-side software
    // mixers do; 2 interpolates linearly between points, as the GF1's voices do.
    int interpolationTaps;
};

// The devices by deviceNumber, in the order the setup offers them.
extern const SoundDevice soundDevices[kDeviceCount];

// A device's settings as its detection or the configuration give them.
struct DeviceSettings {
    std::int16_t cardType = -1;
    std::uint16_t ioPort = 0xFFFF;
    std::int16_t irqNumber = -1;
    std::int16_t dmaChannel = -1;
};

// 1 when the device is found, with settings filled by its detection; 0 when not.
int deviceDetect(std::int16_t deviceNumber, DeviceSettings* settings);
// Tries devices 0 to 4 and returns the first found (No Sound always is), settings filled.
std::int16_t deviceDetectFirst(DeviceSettings* settings);
