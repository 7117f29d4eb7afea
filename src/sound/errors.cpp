// The kit's messages and its fatal error exit.
#include "sound/errors.h"

#include <array>
#include <string>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/process.h"
#include "sound/sound.h"

namespace {

constexpr int kExitStatusSoundError = 1;

// Indexed by code; code 0 has no message of its own.
constexpr std::array<const char*, kErrOutOfResources + 1> kMessages = {
    "Undefined error",
    "Undefined error",
    "Out of conventional memory",
    "Conventional memory heap corrupted",
    "Invalid conventional memory block",
    "Out of EMS memory",
    "EMS memory heap corrupted",
    "Invalid EMS memory block",
    "Expanded Memory Manager failure",
    "Out of soundcard memory",
    "Soundcard memory heap corrupted",
    "Invalid soundcard memory block",
    "Out of instrument handles",
    "Unable to open file",
    "Unable to read file",
    "Invalid module file",
    "Invalid instrument in module",
    "Invalid pattern data in module",
    "Invalid channel number",
    "Invalid instrument handle",
    "Sound Device channels not open",
    "Sound Device hardware failure",
    "Invalid function arguments",
    "File does not exist",
    "Invalid file handle",
    "Access denied",
    "File exists",
    "Too many open files",
    "Disk full",
    "Unexpected end of file",
    "Invalid path",
    "Unable to write file",
    "Unable to lock Virtual DMA buffer",
    "Unable to use Virtual DMA Services",
    "Invalid Virtual DMA Service version",
    "DPMI failure",
    "Invalid segment descriptor",
    "Out of system resources",
};

} // namespace

// The code is the index, so 37 gives "Out of system resources" and 38 falls back to the entry for
// kErrUndefined. A new code needs its text at the same place in the table, since a missing one
// shifts the later messages and leaves a null at the end.
const char* soundErrorMessage(std::uint16_t code) {
    return code < kMessages.size() ? kMessages[code] : kMessages[kErrUndefined];
}

// Callers such as soundInit carry on as if this never returns. Closing comes first so that the
// timer vector and the host output are given back before the process ends; when the kit was not
// started, soundClose returns at once. Don't call it holding the kit's mutex, which soundClose
// locks again through playerHalt.
void soundError(std::uint16_t code) {
    soundClose();
    biosSetTextMode();
    const std::string line = std::string("MIDAS Error: ") + soundErrorMessage(code) + "\n";
    consoleWriteError(line.c_str());
    processExit(kExitStatusSoundError);
}
