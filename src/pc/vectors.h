#pragma once
// The interrupt vector table, as far as the program uses it: divide error, timer, keyboard.
#include <cstdint>

constexpr std::uint8_t kDivideErrorVector = 0x00; // raised from the SIGFPE handler: signal context
constexpr std::uint8_t kTimerVector = 0x08;       // IRQ 0
constexpr std::uint8_t kKeyboardVector = 0x09;    // IRQ 1

using InterruptRoutine = void (*)();

// DOS INT 21h AH=35h / AH=25h. Vectors 8 and 9 start with the BIOS's own routines, which
// acknowledge the controller and otherwise do nothing; vector 0 starts empty (nullptr).
InterruptRoutine getInterruptVector(std::uint8_t vector);
void setInterruptVector(std::uint8_t vector, InterruptRoutine routine);

// Hosts raise IRQ 0 and IRQ 1 through this: calls the routine in the vector, if any.
void raiseInterrupt(std::uint8_t vector);
