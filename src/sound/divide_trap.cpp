// The divide-error trap: vector 0, which the PC raises on a division by zero.
#include "pc/console.h"
#include "pc/process.h"
#include "pc/vectors.h"
#include "sound/sound.h"

namespace {

bool installed = false;
InterruptRoutine previousRoutine = nullptr;

constexpr char kReport[] = "MIDAS: Division by zero. System halted.\n";

// Runs from the PC's SIGFPE handler, so the report takes the console's signal-safe way; then a
// halt without exit routines, since the program's state is not to be trusted any more.
void divideErrorRoutine() {
    consoleWriteErrorFromInterrupt(kReport);
    processHalt(kDivideTrapHaltStatus);
}

} // namespace

void installDivideTrap() {
    if (installed) {
        return;
    }
    previousRoutine = getInterruptVector(kDivideErrorVector);
    setInterruptVector(kDivideErrorVector, divideErrorRoutine);
    installed = true;
}

void removeDivideTrap() {
    if (!installed) {
        return;
    }
    setInterruptVector(kDivideErrorVector, previousRoutine);
    previousRoutine = nullptr;
    installed = false;
}
