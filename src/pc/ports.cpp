#include "pc/ports.h"

#include "pc/host_hooks.h"
#include "pc/internal.h"

namespace {

// Retrace is the last part of the frame the beam draws; the display-enable bit (bit 0) is off
// then too.
constexpr double kRetraceStartPhase = 0.95;
constexpr std::uint8_t kDisplayDisabledBit = 0x01;
constexpr std::uint8_t kOpenBus = 0xFF;

std::uint32_t endOfInterruptCount = 0;

std::uint8_t inputStatus1() {
    if (hostRasterPhase() >= kRetraceStartPhase) {
        return kVerticalRetraceBit | kDisplayDisabledBit;
    }
    return 0;
}

} // namespace

std::uint8_t inPort(std::uint16_t port) {
    switch (port) {
    case kDacReadIndex:
    case kDacWriteIndex:
    case kDacData:
        return dacPortRead(port);
    case kInputStatus1:
        return inputStatus1();
    case kKeyboardData:
        return keyboardControllerLatch();
    case kPicCommand:
        return 0; // no interrupt request pending between two idle calls
    default:
        return kOpenBus;
    }
}

void outPort(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case kDacReadIndex:
    case kDacWriteIndex:
    case kDacData:
        dacPortWrite(port, value);
        break;
    case kPicCommand:
        // Only the non-specific EOI is modelled; other command words change nothing here.
        if (value == kEndOfInterrupt) {
            ++endOfInterruptCount;
        }
        break;
    default:
        break;
    }
}

std::uint32_t picEndOfInterruptCount() {
    return endOfInterruptCount;
}
