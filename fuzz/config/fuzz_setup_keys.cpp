// The setup dialog on any key input and any detection result: every list keeps its selection
// in its window, fields keep their length, the dialog always ends once the input does, and a
// finished setup names a device and model that exist.
#include <cstddef>
#include <cstdint>

#include "pc/host_hooks.h"
#include "pc/little_endian.h"
#include "sound/setup_dialog.h"
#include "sound/setup_keys.h"

// devices.cpp asks the host's output; here it never opens (the fake detection decides).
bool hostAudioOpen(const AudioFormat&, AudioCallback) {
    return false;
}
void hostAudioClose() {}

namespace {

// The detection the first bytes describe: which devices are found and what they report.
struct FakeDetection {
    std::uint8_t foundMask = 0;
    DeviceSettings settings;
};
FakeDetection fake;

int fakeDetect(std::int16_t deviceNumber, DeviceSettings* settings) {
    *settings = fake.settings;
    return (fake.foundMask >> deviceNumber) & 1;
}

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void checkState(const SetupDialog& dialog) {
    if (dialog.status != SetupStatus::Asking)
        return;
    if (dialog.inField) {
        check(dialog.field.maxLength >= 1 && dialog.field.maxLength <= kSetupFieldMaxLength);
        check(dialog.field.length >= 0 && dialog.field.length <= dialog.field.maxLength);
        return;
    }
    const SetupList& list = dialog.list;
    check(list.count >= 1 && list.count <= kSetupMaxEntries);
    check(list.selected >= 0 && list.selected < list.count);
    check(list.top >= 0 && list.top <= list.selected);
    check(list.selected < list.top + kSetupVisibleEntries);
}

void checkResult(const SetupDialog& dialog) {
    if (dialog.status != SetupStatus::Done)
        return;
    const SoundConfig& config = *dialog.config;
    check(config.deviceNumber >= 0 && config.deviceNumber < kDeviceCount);
    const SoundDevice& device = soundDevices[config.deviceNumber];
    check(config.cardType >= 1 && config.cardType <= device.modelCount);
    check(config.mixingRate >= 1);
    if (device.asksOutputMode)
        check((config.outputMode & device.outputModes) == config.outputMode);
}

std::int16_t signedWord(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(readLe16(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 9;
    if (size < kHeader)
        return 0;
    fake.foundMask = data[0];
    fake.settings.cardType = signedWord(data + 1);
    fake.settings.ioPort = static_cast<std::uint16_t>(signedWord(data + 3));
    fake.settings.irqNumber = signedWord(data + 5);
    fake.settings.dmaChannel = signedWord(data + 7);

    SoundConfig config;
    SetupDialog dialog;
    setupDialogBegin(&dialog, &config, fakeDetect);
    checkState(dialog);
    std::size_t offset = kHeader;
    while (offset < size && dialog.status == SetupStatus::Asking) {
        SetupKey key;
        const std::size_t used = setupDecodeKey(data + offset, size - offset, true, &key);
        check(used >= 1 && used <= size - offset);
        offset += used;
        setupDialogKey(&dialog, key);
        checkState(dialog);
    }
    // The end of input is Esc until the dialog ends: a field goes on, a list cancels.
    for (int answers = 0; dialog.status == SetupStatus::Asking; ++answers) {
        check(answers < 16);
        setupDialogKey(&dialog, SetupKey{SetupKeyKind::Escape, 0});
        checkState(dialog);
    }
    checkResult(dialog);
    return 0;
}
