// The keyboard interrupt routine on vector 9: the last raw byte and the held state of Esc.
#include "input/keyboard.h"

#include "pc/keyboard_controller.h"
#include "pc/ports.h"
#include "pc/vectors.h"

namespace {
InterruptRoutine previousKeyboardVector = nullptr;
} // namespace

std::uint8_t lastScanCode = 0;
std::uint16_t escPressed = 0;

void keyboardInstall() {
    escPressed = 0; // lastScanCode is kept: a key pressed before the loop still counts
    previousKeyboardVector = getInterruptVector(kKeyboardVector);
    setInterruptVector(kKeyboardVector, keyboardInterrupt);
}

void keyboardRemove() {
    setInterruptVector(kKeyboardVector, previousKeyboardVector);
}

void keyboardInterrupt() {
    std::uint8_t scanCode = inPort(kKeyboardData);
    lastScanCode = scanCode;
    if (scanCode == kScanEscMake) {
        escPressed = 1;
    } else if (scanCode == kScanEscBreak) {
        escPressed = 0;
    }
    // The BIOS routine is not chained: while installed, the BIOS sees no keys.
    outPort(kPicCommand, kEndOfInterrupt);
}
