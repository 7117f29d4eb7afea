/*
 * Keeps one routine pointer per vector number, and raiseInterrupt calls it directly, on the
 * caller's thread, returning when the routine does. A byte index cannot leave the 256 entries, so
 * no lookup needs a range check.
 */
#include "pc/vectors.h"

#include <array>

#include "pc/ports.h"

namespace {

// The BIOS's own IRQ routines: take the byte so the controller can send the next, acknowledge.
void biosKeyboardRoutine() {
    (void)inPort(kKeyboardData);
    outPort(kPicCommand, kEndOfInterrupt);
}

void biosTimerRoutine() {
    outPort(kPicCommand, kEndOfInterrupt);
}

// The braces set every entry to nullptr first, which raiseInterrupt skips.
std::array<InterruptRoutine, 256> makeVectorTable() {
    std::array<InterruptRoutine, 256> vectors{};
    vectors[kTimerVector] = biosTimerRoutine;
    vectors[kKeyboardVector] = biosKeyboardRoutine;
    return vectors;
}

std::array<InterruptRoutine, 256> vectorTable = makeVectorTable();

} // namespace

InterruptRoutine getInterruptVector(std::uint8_t vector) {
    return vectorTable[vector];
}

void setInterruptVector(std::uint8_t vector, InterruptRoutine routine) {
    vectorTable[vector] = routine;
}

void raiseInterrupt(std::uint8_t vector) {
    if (InterruptRoutine routine = vectorTable[vector]; routine != nullptr) {
        routine();
    }
}
