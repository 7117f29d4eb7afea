#pragma once
// Which device soundInit starts for a configuration, and in which output format.
#include <cstdint>

#include "pc/audio.h"
#include "sound/config.h"
#include "sound/devices.h"

struct ActiveDevice {
    std::int16_t deviceNumber = kDeviceNoSound;
    DeviceSettings settings;
    AudioFormat format;
};

// The output format for outputMode (kOutput* bits; 0 = 16-bit stereo) at rateHz, limited to
// what the device supports: a width it lacks falls back to 16-bit.
AudioFormat deviceOutputFormat(std::uint16_t outputMode, std::uint16_t rateHz,
                               std::uint16_t supportedModes);

// Fills device from config as soundInit reads it (detection, then the set values); 0, or
// kErrInvalidArguments when config names no existing device or model, or a rate of 0.
std::uint16_t deviceChoose(const SoundConfig& config, ActiveDevice* device);
