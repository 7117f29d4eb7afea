/*
 * Turns a sound configuration into the device, hardware settings and output format to start with.
 * deviceChoose checks the request, lets detection supply a starting point where it applies, lays
 * the explicitly set values over it and validates the model against the device table. For a device
 * that plays, deviceOutputFormat then narrows the wanted mode to what it supports. The result
 * reaches the caller only on success, so a refused configuration leaves its record untouched.
 */
#include "sound/device_choice.h"

#include "sound/errors.h"

namespace {

constexpr std::uint16_t kPortNotSet = 0xFFFF;
constexpr std::int16_t kNotSet = -1;
constexpr std::int16_t kFirstModel = 1;

bool nothingSet(const SoundConfig& config) {
    return config.ioPort == kPortNotSet && config.irqNumber == kNotSet &&
           config.dmaChannel == kNotSet && config.cardType == kNotSet;
}

} // namespace

AudioFormat deviceOutputFormat(std::uint16_t outputMode, std::uint16_t rateHz,
                               std::uint16_t supportedModes) {
    // Unsupported bits drop out first: stereo 8-bit (6) on a device with modes 11 leaves 2, which
    // is stereo at 16 bits. With both bits of a pair or neither, stereo and 16-bit win.
    const std::uint16_t mode = outputMode & supportedModes;
    const bool mono = (mode & kOutputMono) != 0 && (mode & kOutputStereo) == 0;
    const bool eightBit = (mode & kOutput8Bit) != 0 && (mode & kOutput16Bit) == 0;
    AudioFormat format;
    format.rateHz = rateHz;
    format.channels = mono ? 1 : 2;
    format.bitsPerSample = eightBit ? 8 : 16;
    return format;
}

std::uint16_t deviceChoose(const SoundConfig& config, ActiveDevice* device) {
    if (device == nullptr || config.mixingRate == 0) {
        return kErrInvalidArguments;
    }
    ActiveDevice chosen;
    if (config.deviceNumber == kNotSet) {
        chosen.deviceNumber = deviceDetectFirst(&chosen.settings);
    } else if (config.deviceNumber >= 0 && config.deviceNumber < kDeviceCount) {
        chosen.deviceNumber = config.deviceNumber;
        // One set value among the four is enough to skip the probe, which for the Sound Blaster
        // opens the host's output.
        if (nothingSet(config)) {
            deviceDetect(chosen.deviceNumber, &chosen.settings);
        }
    } else {
        return kErrInvalidArguments;
    }

    DeviceSettings& settings = chosen.settings;
    if (config.cardType != kNotSet) {
        settings.cardType = config.cardType;
    }
    if (config.ioPort != kPortNotSet) {
        settings.ioPort = config.ioPort;
    }
    if (config.irqNumber != kNotSet) {
        settings.irqNumber = static_cast<std::uint8_t>(config.irqNumber);
    }
    if (config.dmaChannel != kNotSet) {
        settings.dmaChannel = static_cast<std::uint8_t>(config.dmaChannel);
    }
    // A device that was not found and has no model set runs as its first model.
    if (settings.cardType == kNotSet) {
        settings.cardType = kFirstModel;
    }
    // The index is in range on both paths: it was checked above or came from deviceDetectFirst,
    // which stops at kDeviceNoSound at the latest.
    const SoundDevice& entry = soundDevices[chosen.deviceNumber];
    if (settings.cardType < kFirstModel || settings.cardType > entry.modelCount) {
        return kErrInvalidArguments;
    }

    if (chosen.deviceNumber == kDeviceNoSound) {
        // Nothing is heard; the player only needs a rate to keep time by.
        chosen.format = AudioFormat{config.mixingRate, 1, 16};
    } else {
        chosen.format = deviceOutputFormat(config.outputMode, config.mixingRate, entry.outputModes);
    }
    *device = chosen;
    return kErrOk;
}
