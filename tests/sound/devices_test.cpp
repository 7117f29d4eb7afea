/*
 * Compares the device table, detection, the choice of a device from a configuration and the output
 * format with expected values written out here. Detection and choice depend on whether the fake
 * host offers an output, so their loops reset the host and then set audioAvailable, because the
 * fixture resets only around a whole test. A device number is an index into the table, and a model
 * number counts from 1 within that device's models. The choice tests tie the parts together: a
 * configuration goes in, and a device, its settings and a playing format come out, or an error
 * code and no change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit_fixture.h"
#include "sound/device_choice.h"
#include "sound/devices.h"
#include "sound/errors.h"

namespace {

// One expected entry of soundDevices. The model and port counts are not written down: they are the
// sizes of the two vectors. The five flags stand in the order asksPort, asksIrq, asksDma,
// asksMixingRate, asksOutputMode.
struct DeviceRow {
    const char* name;
    std::vector<std::string> models;
    std::vector<std::uint16_t> ports;
    bool port, irq, dma, rate, mode;
    std::uint16_t outputModes;
};

// The order matters, because row d is compared with device number d. A row too many does not
// compile, and a row too few leaves an entry with a null name and empty lists, which fails the
// comparison.
const DeviceRow kDeviceRows[kDeviceCount] = {
    {"Gravis UltraSound",
     {"Gravis UltraSound (GF1 hardware mixing)"},
     {0x210, 0x220, 0x230, 0x240, 0x250, 0x260},
     true,
     false,
     false,
     false,
     true,
     kOutputMono | kOutputStereo | kOutput16Bit},
    {"Pro Audio Spectrum",
     {"Pro Audio Spectrum", "Pro Audio Spectrum plus", "Pro Audio Spectrum 16"},
     {0x388, 0x384, 0x38C, 0x288},
     true,
     true,
     true,
     true,
     true,
     kOutputMono | kOutputStereo | kOutput8Bit | kOutput16Bit},
    {"Windows Sound System",
     {"Windows Sound System (Crystal/Analog CODEC)"},
     {0x530, 0x604, 0xE80, 0xF40},
     true,
     true,
     true,
     true,
     true,
     kOutputMono | kOutputStereo | kOutput8Bit | kOutput16Bit},
    {"Sound Blaster",
     {"Sound Blaster 1.0 or clone (DSP v1.xx)", "Sound Blaster 1.5 (DSP v2.00)",
      "Sound Blaster 2.0 (DSP v2.01)", "Sound Blaster Pro (DSP v3.xx)",
      "Sound Blaster 16 (DSP v4.00+)"},
     {0x210, 0x220, 0x230, 0x240, 0x250, 0x260},
     true,
     true,
     true,
     true,
     true,
     kOutputMono | kOutputStereo | kOutput8Bit | kOutput16Bit},
    {"No Sound", {"No Sound"}, {}, false, false, false, false, false, 0},
};

TEST(SoundDevices, TableHoldsTheDevicesInSetupOrder) {
    for (int d = 0; d < kDeviceCount; ++d) {
        const SoundDevice& device = soundDevices[d];
        const DeviceRow& row = kDeviceRows[d];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(device.name, row.name);
        // Fatal on a mismatch, since the loop below runs to the table's count and would read past
        // the end of the row's vector. The port count is checked the same way.
        ASSERT_EQ(device.modelCount, static_cast<int>(row.models.size()));
        for (int m = 0; m < device.modelCount; ++m) {
            // The std::string on the right makes this compare the text, not two pointers.
            EXPECT_EQ(device.models[m], row.models[m]);
        }
        ASSERT_EQ(device.portCount, static_cast<int>(row.ports.size()));
        for (int p = 0; p < device.portCount; ++p) {
            EXPECT_EQ(device.ports[p], row.ports[p]);
        }
        EXPECT_EQ(device.asksPort, row.port);
        EXPECT_EQ(device.asksIrq, row.irq);
        EXPECT_EQ(device.asksDma, row.dma);
        EXPECT_EQ(device.asksMixingRate, row.rate);
        EXPECT_EQ(device.asksOutputMode, row.mode);
        EXPECT_EQ(device.outputModes, row.outputModes);
    }
}

using DeviceDetectTest = KitTest;

// Asks for numbers from -2 to kDeviceCount, so values on both sides of the table are tried and
// must report 0. With a host output devices 3 and 4 are found, without one only device 4.
TEST_F(DeviceDetectTest, OnlyTheHostOutputAndNoSoundAreFound) {
    for (const bool hostOutput : {true, false}) {
        // The reset comes first because it makes the output available again and would undo the
        // next line. It also clears the open and close counts of the previous pass.
        fakeHostReset();
        fakeHost().audioAvailable = hostOutput;
        for (std::int16_t d = -2; d <= kDeviceCount; ++d) {
            DeviceSettings settings;
            const int found = deviceDetect(d, &settings);
            const bool expected = d == kDeviceNoSound || (d == kDeviceSoundBlaster && hostOutput);
            EXPECT_EQ(found, expected ? 1 : 0) << "device " << d << " host " << hostOutput;
        }
        EXPECT_FALSE(fakeHost().audioOpen) << "the probe closes the output again";
        // Equal counts also cover the pass without an output, where nothing opens and both stay 0.
        EXPECT_EQ(fakeHost().audioOpens, fakeHost().audioCloses);
    }
}

TEST_F(DeviceDetectTest, FirstFoundIsTheBlasterWhenTheHostPlays) {
    DeviceSettings settings;
    EXPECT_EQ(deviceDetectFirst(&settings), kDeviceSoundBlaster);
    // Model numbers count from 1, so 5 is the last of the Blaster's five models, the Sound Blaster
    // 16.
    EXPECT_EQ(settings.cardType, 5);
    EXPECT_EQ(settings.ioPort, 0x220);
    EXPECT_EQ(settings.irqNumber, 5);
    EXPECT_EQ(settings.dmaChannel, 1);

    fakeHost().audioAvailable = false;
    settings = DeviceSettings{};
    settings.ioPort = 0x330; // stale values must not survive
    EXPECT_EQ(deviceDetectFirst(&settings), kDeviceNoSound);
    EXPECT_EQ(settings.cardType, 1);
    EXPECT_EQ(settings.ioPort, 0xFFFF);
    EXPECT_EQ(settings.irqNumber, -1);
    EXPECT_EQ(settings.dmaChannel, -1);
}

// The device, settings and format are compared only when code is kErrOk, so refused rows leave
// them zero or empty.
struct ChoiceCase {
    const char* what;
    bool hostOutput;
    SoundConfig config;
    std::uint16_t code;
    std::int16_t device;
    DeviceSettings settings;
    AudioFormat format;
};

// Ports are unsigned, so "not set" is 0xFFFF here, where the signed fields use -1.
constexpr std::uint16_t kNoPort = 0xFFFF;

// The defaults leave everything but the device unset, so a row names only what it is about:
// config(3, -1, 0x230) sets just the port. The rate has no unset value, as 0 is refused, and mode
// 0 leaves the format to the device.
SoundConfig config(std::int16_t device, std::int16_t cardType = -1, std::uint16_t port = kNoPort,
                   std::int16_t irq = -1, std::int16_t dma = -1, std::uint16_t rate = 44100,
                   std::uint16_t mode = 0) {
    return SoundConfig{device, cardType, port, irq, dma, rate, mode};
}

// A named device is detected only when nothing about it is set: a port alone gives the Blaster
// model 1 with no IRQ or DMA, not the detected 5, 5 and 1. After a detection, set values replace
// the found ones. IRQ and DMA keep their low byte, so 0x0105 becomes 5 and 0x0201 becomes 1. The
// model is checked against the device finally chosen: model 5 suits a Blaster, but is refused when
// detection ends at No Sound, which has one model.
const ChoiceCase kChoices[] = {
    {"detect finds the host output",
     true,
     config(-1),
     kErrOk,
     kDeviceSoundBlaster,
     {5, 0x220, 5, 1},
     {44100, 2, 16}},
    {"detect without output",
     false,
     config(-1),
     kErrOk,
     kDeviceNoSound,
     {1, kNoPort, -1, -1},
     {44100, 1, 16}},
    {"detect, set values replace",
     true,
     config(-1, 4, 0x240, 7, 3, 22050, 6),
     kErrOk,
     kDeviceSoundBlaster,
     {4, 0x240, 7, 3},
     {22050, 2, 8}},
    {"blaster, nothing set: its detection",
     true,
     config(3),
     kErrOk,
     kDeviceSoundBlaster,
     {5, 0x220, 5, 1},
     {44100, 2, 16}},
    {"blaster, all set",
     true,
     config(3, 2, 0x260, 10, 0, 11025, 5),
     kErrOk,
     kDeviceSoundBlaster,
     {2, 0x260, 10, 0},
     {11025, 1, 8}},
    {"blaster, port only: no detection",
     true,
     config(3, -1, 0x230),
     kErrOk,
     kDeviceSoundBlaster,
     {1, 0x230, -1, -1},
     {44100, 2, 16}},
    {"IRQ and DMA as 8-bit values",
     true,
     config(3, 5, 0x220, 0x0105, 0x0201),
     kErrOk,
     kDeviceSoundBlaster,
     {5, 0x220, 5, 1},
     {44100, 2, 16}},
    {"gravis not found: first model",
     true,
     config(0),
     kErrOk,
     kDeviceGravisUltraSound,
     {1, kNoPort, -1, -1},
     {44100, 2, 16}},
    {"gravis is 16-bit only",
     true,
     config(0, 1, 0x240, -1, -1, 44100, 5),
     kErrOk,
     kDeviceGravisUltraSound,
     {1, 0x240, -1, -1},
     {44100, 1, 16}},
    {"pas 16-bit mono",
     true,
     config(1, 3, 0x388, 5, 1, 32000, 9),
     kErrOk,
     kDeviceProAudioSpectrum,
     {3, 0x388, 5, 1},
     {32000, 1, 16}},
    {"wss 16-bit stereo",
     true,
     config(2, 1, 0x530, 7, 0, 48000, 10),
     kErrOk,
     kDeviceWindowsSoundSystem,
     {1, 0x530, 7, 0},
     {48000, 2, 16}},
    {"no sound", true, config(4), kErrOk, kDeviceNoSound, {1, kNoPort, -1, -1}, {44100, 1, 16}},
    {"no sound keeps time at its rate",
     true,
     config(4, 1, kNoPort, -1, -1, 8000, 6),
     kErrOk,
     kDeviceNoSound,
     {1, kNoPort, -1, -1},
     {8000, 1, 16}},
    {"device 5", true, config(5), kErrInvalidArguments, 0, {}, {}},
    {"device -2", true, config(-2), kErrInvalidArguments, 0, {}, {}},
    {"device 32767", true, config(32767), kErrInvalidArguments, 0, {}, {}},
    {"blaster model 6", true, config(3, 6), kErrInvalidArguments, 0, {}, {}},
    {"blaster model 0", true, config(3, 0), kErrInvalidArguments, 0, {}, {}},
    {"blaster model -5", true, config(3, -5), kErrInvalidArguments, 0, {}, {}},
    {"no sound model 2", true, config(4, 2), kErrInvalidArguments, 0, {}, {}},
    {"detected no sound with a blaster model",
     false,
     config(-1, 5),
     kErrInvalidArguments,
     0,
     {},
     {}},
    {"mixing rate 0", true, config(3, 5, 0x220, 5, 1, 0), kErrInvalidArguments, 0, {}, {}},
    {"mixing rate 0 on no sound",
     true,
     config(4, 1, kNoPort, -1, -1, 0),
     kErrInvalidArguments,
     0,
     {},
     {}},
};

using DeviceChooseTest = KitTest;

TEST_F(DeviceChooseTest, ConfigurationGivesDeviceSettingsAndFormat) {
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.what);
        fakeHostReset();
        fakeHost().audioAvailable = c.hostOutput;
        ActiveDevice device;
        // No row expects 99, so finding it afterwards shows that a refusal did not write the
        // device number.
        device.deviceNumber = 99;
        ASSERT_EQ(deviceChoose(c.config, &device), c.code);
        if (c.code != kErrOk) {
            EXPECT_EQ(device.deviceNumber, 99) << "a refused configuration changes nothing";
            continue;
        }
        EXPECT_EQ(device.deviceNumber, c.device);
        EXPECT_EQ(device.settings.cardType, c.settings.cardType);
        EXPECT_EQ(device.settings.ioPort, c.settings.ioPort);
        EXPECT_EQ(device.settings.irqNumber, c.settings.irqNumber);
        EXPECT_EQ(device.settings.dmaChannel, c.settings.dmaChannel);
        EXPECT_EQ(device.format.rateHz, c.format.rateHz);
        EXPECT_EQ(device.format.channels, c.format.channels);
        EXPECT_EQ(device.format.bitsPerSample, c.format.bitsPerSample);
    }
}

struct FormatCase {
    std::uint16_t outputMode;
    std::uint16_t supported;
    std::uint8_t channels;
    std::uint8_t bits;
};

// Bits 1 and 2 choose mono or stereo, 4 and 8 choose 8 or 16 bits. With neither or both of a pair
// set the larger wins: 3 gives stereo, 12 gives 16 bits, and 0xFFF0 acts like 0 as it has none of
// the four. A width the device lacks is replaced while the channels stay, so mode 5 on gus is mono
// at 16 bits.
TEST(DeviceOutputFormat, ModeBitsWithinWhatTheDeviceSupports) {
    const std::uint16_t all = kOutputMono | kOutputStereo | kOutput8Bit | kOutput16Bit;
    // The same mask as the Gravis row of kDeviceRows, the one device with an output that lacks
    // 8-bit samples.
    const std::uint16_t gus = kOutputMono | kOutputStereo | kOutput16Bit;
    const FormatCase cases[] = {
        {0, all, 2, 16}, {5, all, 1, 8},  {6, all, 2, 8},  {9, all, 1, 16},  {10, all, 2, 16},
        {0, gus, 2, 16}, {5, gus, 1, 16}, {6, gus, 2, 16}, {9, gus, 1, 16},  {10, gus, 2, 16},
        {1, all, 1, 16}, {4, all, 2, 8},  {3, all, 2, 16}, {12, all, 2, 16}, {0xFFF0, all, 2, 16},
    };
    for (const FormatCase& c : cases) {
        const AudioFormat format = deviceOutputFormat(c.outputMode, 22050, c.supported);
        EXPECT_EQ(format.channels, c.channels) << "mode " << c.outputMode;
        EXPECT_EQ(format.bitsPerSample, c.bits) << "mode " << c.outputMode;
        EXPECT_EQ(format.rateHz, 22050u);
    }
}

} // namespace
