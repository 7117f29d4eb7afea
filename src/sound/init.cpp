// Starting and closing the kit: the timer vector, the configured device and its output.
#include "pc/host_hooks.h"
#include "pc/ports.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "sound/config.h"
#include "sound/device_choice.h"
#include "sound/devices.h"
#include "sound/errors.h"
#include "sound/kit.h"
#include "sound/sound.h"

namespace {

bool initialised = false;
InterruptRoutine previousTimerRoutine = nullptr;
bool hostOutputOpen = false;
bool noSoundPlaying = false;
std::uint32_t noSoundRateHz = 0;
std::uint64_t noSoundTimeLeft = 0; // samples x timer counts not yet played

// The kit's IRQ 0: the frame routines, the No Sound device's time, then the EOI. The BIOS's
// routine is not chained: it would acknowledge the interrupt a second time.
void kitTimerRoutine() {
    frameTimerTick();
    if (noSoundPlaying) {
        noSoundTimeLeft += std::uint64_t{noSoundRateHz} * frameTimerPeriodTimerCounts();
        const std::uint64_t frames = noSoundTimeLeft / kTimerInputHz;
        noSoundTimeLeft %= kTimerInputHz;
        mixerAdvance(static_cast<std::size_t>(frames));
    }
    outPort(kPicCommand, kEndOfInterrupt);
}

} // namespace

void soundInit() {
    if (initialised) {
        return;
    }
    previousTimerRoutine = getInterruptVector(kTimerVector);
    setInterruptVector(kTimerVector, kitTimerRoutine);
    initialised = true;

    ActiveDevice device;
    if (const std::uint16_t code = deviceChoose(soundConfig, &device); code != kErrOk) {
        soundError(code);
    }
    mixerSetFormat(device.format);
    playerSetInterpolation(soundDevices[device.deviceNumber].interpolationTaps);
    if (device.deviceNumber == kDeviceNoSound) {
        noSoundRateHz = device.format.rateHz;
        noSoundTimeLeft = 0;
        noSoundPlaying = true;
        return;
    }
    if (!hostAudioOpen(device.format, mixerFill)) {
        soundError(kErrHardwareFailure);
    }
    hostOutputOpen = true;
}

void soundClose() {
    if (!initialised) {
        return;
    }
    frameTimerHalt();
    if (hostOutputOpen) {
        hostAudioClose();
        hostOutputOpen = false;
    }
    noSoundPlaying = false;
    playerHalt();
    setInterruptVector(kTimerVector, previousTimerRoutine);
    previousTimerRoutine = nullptr;
    initialised = false;
}
