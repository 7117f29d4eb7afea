#pragma once
// The kit's error codes and their messages.
#include <cstdint>

enum SoundErrorCode : std::uint16_t {
    kErrOk = 0,
    kErrUndefined = 1,
    kErrOutOfMemory,
    kErrHeapCorrupted,
    kErrInvalidBlock,
    kErrOutOfEms,
    kErrEmsHeapCorrupted,
    kErrInvalidEmsBlock,
    kErrEmmFailure,
    kErrOutOfCardMemory,
    kErrCardHeapCorrupted,
    kErrInvalidCardBlock,
    kErrOutOfInstruments,
    kErrFileOpen,
    kErrFileRead,
    kErrInvalidModule,
    kErrInvalidInstrument,
    kErrInvalidPattern,
    kErrInvalidChannel,
    kErrInvalidInstrumentHandle,
    kErrNoChannels,
    kErrHardwareFailure,
    kErrInvalidArguments,
    kErrFileNotFound,
    kErrInvalidFileHandle,
    kErrAccessDenied,
    kErrFileExists,
    kErrTooManyFiles,
    kErrDiskFull,
    kErrUnexpectedEof,
    kErrInvalidPath,
    kErrFileWrite,
    kErrVdsLock,
    kErrVdsUnavailable,
    kErrVdsVersion,
    kErrDpmiFailure,
    kErrInvalidDescriptor,
    kErrOutOfResources,
};

// The message of a code; "Undefined error" for codes outside the list.
const char* soundErrorMessage(std::uint16_t code);

enum class FileAccess { Reading, Writing, Other };
// An operating-system error number (errno) as the kit's code, as the DOS error numbers mapped.
std::uint16_t soundFileErrorCode(int errorNumber, FileAccess access);
