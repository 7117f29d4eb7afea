// The device table and detection. Every card device plays through the host's audio output, so
// detection reports that output as a Sound Blaster 16 when it opens; the others are never found.
#include "sound/devices.h"

#include "pc/audio.h"
#include "pc/host_hooks.h"
#include "sound/config.h"

namespace {

constexpr std::uint16_t kAllOutputModes = kOutputMono | kOutputStereo | kOutput8Bit | kOutput16Bit;
constexpr std::uint16_t k16BitOutputModes = kOutputMono | kOutputStereo | kOutput16Bit;

// What detection reports for the host's output.
constexpr std::int16_t kDetectedBlasterModel = 5; // Sound Blaster 16 (DSP v4.00+)
constexpr std::uint16_t kDetectedBlasterPort = 0x220;
constexpr std::int16_t kDetectedBlasterIrq = 5;
constexpr std::int16_t kDetectedBlasterDma = 1;
constexpr std::int16_t kNoSoundModel = 1;

void silenceCallback(std::uint8_t* buffer, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        buffer[i] = 0;
    }
}

// Opens and closes the host's output at once: it answers whether a card could play.
bool hostOutputOpens() {
    const AudioFormat format; // 44,100 Hz 16-bit stereo
    if (!hostAudioOpen(format, silenceCallback)) {
        return false;
    }
    hostAudioClose();
    return true;
}

} // namespace

const SoundDevice soundDevices[kDeviceCount] = {
    {"Gravis UltraSound",
     1,
     {"Gravis UltraSound (GF1 hardware mixing)"},
     6,
     {0x210, 0x220, 0x230, 0x240, 0x250, 0x260},
     true,
     false,
     false,
     false,
     true,
     k16BitOutputModes,
     2},
    {"Pro Audio Spectrum",
     3,
     {"Pro Audio Spectrum", "Pro Audio Spectrum plus", "Pro Audio Spectrum 16"},
     4,
     {0x388, 0x384, 0x38C, 0x288},
     true,
     true,
     true,
     true,
     true,
     kAllOutputModes,
     1},
    {"Windows Sound System",
     1,
     {"Windows Sound System (Crystal/Analog CODEC)"},
     4,
     {0x530, 0x604, 0xE80, 0xF40},
     true,
     true,
     true,
     true,
     true,
     kAllOutputModes,
     1},
    {"Sound Blaster",
     5,
     {"Sound Blaster 1.0 or clone (DSP v1.xx)", "Sound Blaster 1.5 (DSP v2.00)",
      "Sound Blaster 2.0 (DSP v2.01)", "Sound Blaster Pro (DSP v3.xx)",
      "Sound Blaster 16 (DSP v4.00+)"},
     6,
     {0x210, 0x220, 0x230, 0x240, 0x250, 0x260},
     true,
     true,
     true,
     true,
     true,
     kAllOutputModes,
     1},
    {"No Sound", 1, {"No Sound"}, 0, {}, false, false, false, false, false, 0, 1},
};

int deviceDetect(std::int16_t deviceNumber, DeviceSettings* settings) {
    if (settings == nullptr) {
        return 0;
    }
    switch (deviceNumber) {
    case kDeviceSoundBlaster:
        if (!hostOutputOpens()) {
            return 0;
        }
        settings->cardType = kDetectedBlasterModel;
        settings->ioPort = kDetectedBlasterPort;
        settings->irqNumber = kDetectedBlasterIrq;
        settings->dmaChannel = kDetectedBlasterDma;
        return 1;
    case kDeviceNoSound:
        *settings = DeviceSettings{};
        settings->cardType = kNoSoundModel;
        return 1;
    default:
        // The Gravis UltraSound, Pro Audio Spectrum and Windows Sound System have no host
        // counterpart to find; any other number is no device at all.
        return 0;
    }
}

std::int16_t deviceDetectFirst(DeviceSettings* settings) {
    DeviceSettings found;
    std::int16_t device = 0;
    while (device < kDeviceNoSound && deviceDetect(device, &found) == 0) {
        ++device;
    }
    if (device == kDeviceNoSound) {
        deviceDetect(kDeviceNoSound, &found); // always found
    }
    if (settings != nullptr) {
        *settings = found;
    }
    return device;
}
