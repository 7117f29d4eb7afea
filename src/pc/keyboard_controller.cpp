/*
 * Stores each delivered scan code in a one-byte latch before raising the keyboard interrupt, so
 * the routine already finds it there.
 */
#include "pc/keyboard_controller.h"

#include <cstdio>

#include "pc/internal.h"
#include "pc/trace.h"
#include "pc/vectors.h"

namespace {
std::uint8_t dataLatch = 0;
}

void keyboardControllerDeliver(std::uint8_t scanCode) {
    dataLatch = scanCode;
    char event[8];
    std::snprintf(event, sizeof event, "key %02X", scanCode);
    traceEvent(event);
    raiseInterrupt(kKeyboardVector);
}

std::uint8_t keyboardControllerLatch() {
    return dataLatch;
}
