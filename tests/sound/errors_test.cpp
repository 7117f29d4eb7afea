/*
 * Checks the text of the error codes and the way soundError ends the program. The ending is tested
 * in a child process, whose exit status and stderr are all the parent can see. The child therefore
 * registers an exit routine that writes the state it finds to stderr, after the error message, and
 * the expected pattern covers both lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "kit_fixture.h"
#include "pc/adapter.h"
#include "pc/bios.h"
#include "pc/process.h"
#include "pc/vectors.h"
#include "sound/errors.h"

namespace {

struct MessageCase {
    std::uint16_t code;
    const char* text;
};

// The last three rows are a code below the list, the first one above it and the largest possible.
// They share the text of kErrUndefined, so no code is left without a message.
const MessageCase kMessages[] = {
    {kErrUndefined, "Undefined error"},
    {kErrOutOfMemory, "Out of conventional memory"},
    {kErrHeapCorrupted, "Conventional memory heap corrupted"},
    {kErrInvalidBlock, "Invalid conventional memory block"},
    {kErrOutOfEms, "Out of EMS memory"},
    {kErrEmsHeapCorrupted, "EMS memory heap corrupted"},
    {kErrInvalidEmsBlock, "Invalid EMS memory block"},
    {kErrEmmFailure, "Expanded Memory Manager failure"},
    {kErrOutOfCardMemory, "Out of soundcard memory"},
    {kErrCardHeapCorrupted, "Soundcard memory heap corrupted"},
    {kErrInvalidCardBlock, "Invalid soundcard memory block"},
    {kErrOutOfInstruments, "Out of instrument handles"},
    {kErrFileOpen, "Unable to open file"},
    {kErrFileRead, "Unable to read file"},
    {kErrInvalidModule, "Invalid module file"},
    {kErrInvalidInstrument, "Invalid instrument in module"},
    {kErrInvalidPattern, "Invalid pattern data in module"},
    {kErrInvalidChannel, "Invalid channel number"},
    {kErrInvalidInstrumentHandle, "Invalid instrument handle"},
    {kErrNoChannels, "Sound Device channels not open"},
    {kErrHardwareFailure, "Sound Device hardware failure"},
    {kErrInvalidArguments, "Invalid function arguments"},
    {kErrFileNotFound, "File does not exist"},
    {kErrInvalidFileHandle, "Invalid file handle"},
    {kErrAccessDenied, "Access denied"},
    {kErrFileExists, "File exists"},
    {kErrTooManyFiles, "Too many open files"},
    {kErrDiskFull, "Disk full"},
    {kErrUnexpectedEof, "Unexpected end of file"},
    {kErrInvalidPath, "Invalid path"},
    {kErrFileWrite, "Unable to write file"},
    {kErrVdsLock, "Unable to lock Virtual DMA buffer"},
    {kErrVdsUnavailable, "Unable to use Virtual DMA Services"},
    {kErrVdsVersion, "Invalid Virtual DMA Service version"},
    {kErrDpmiFailure, "DPMI failure"},
    {kErrInvalidDescriptor, "Invalid segment descriptor"},
    {kErrOutOfResources, "Out of system resources"},
    // Outside the list.
    {0, "Undefined error"},
    {kErrOutOfResources + 1, "Undefined error"},
    {0xFFFF, "Undefined error"},
};

TEST(SoundErrorMessage, EveryCodeHasItsText) {
    for (const MessageCase& c : kMessages) {
        EXPECT_STREQ(soundErrorMessage(c.code), c.text) << "code " << c.code;
    }
}

using SoundErrorDeathTest = KitTest;

// Held outside the test because the exit routine takes no arguments. It must be filled before
// soundInit, which replaces the vector.
InterruptRoutine timerRoutineBeforeInit = nullptr;

// Written by an exit routine, as the program's exitCleanup runs after the kit's error exit.
void reportStateAtExit() {
    const bool text = adapterVideoMode() == VideoMode::Text;
    // Closed means that the timer vector is back, the output is shut and the closes match the
    // opens, which includes an open made by a detection probe.
    const bool closed = getInterruptVector(kTimerVector) == timerRoutineBeforeInit &&
                        !fakeHost().audioOpen && fakeHost().audioCloses == fakeHost().audioOpens;
    // The line is built whole and sent with write, so it does not depend on stdio buffers being
    // flushed during exit.
    const std::string line =
        std::string(text ? "text-mode" : "graphics-mode") + (closed ? " closed" : " open") + "\n";
    (void)!write(STDERR_FILENO, line.data(), line.size());
}

// The steps build up what soundError has to undo: a running kit, then a graphics mode. The exit
// routine is registered last, just before the error.
TEST_F(SoundErrorDeathTest, ClosesTheKitLeavesGraphicsAndExitsWithOne) {
    EXPECT_EXIT(
        {
            soundConfig.deviceNumber = kDeviceSoundBlaster;
            timerRoutineBeforeInit = getInterruptVector(kTimerVector);
            soundInit();
            Registers registers;
            registers.ax = kVbeSetMode;
            registers.bx = 0x101;
            videoInterrupt(registers);
            if (adapterVideoMode() != VideoMode::Graphics640x480) {
                // Without this check a mode set that did nothing would still report text-mode at
                // exit and pass. Status 99 fails the expected 1.
                _exit(99);
            }
            processAtExit(reportStateAtExit);
            soundError(kErrInvalidModule);
        },
        ::testing::ExitedWithCode(1), "^MIDAS Error: Invalid module file\ntext-mode closed\n$");
}

// With no soundInit before it, soundError has nothing to close, and the anchored pattern allows no
// output besides the message.
TEST_F(SoundErrorDeathTest, WorksBeforeTheKitIsStarted) {
    EXPECT_EXIT(soundError(kErrDiskFull), ::testing::ExitedWithCode(1),
                "^MIDAS Error: Disk full\n$");
}

} // namespace
