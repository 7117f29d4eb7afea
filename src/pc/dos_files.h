#pragma once
// DOS file handles (INT 21h open, create, read, write, close) as the sound kit uses them for its
// configuration file and its modules: each call answers the operating system's error number on
// failure.
#include <cstddef>

struct DosResult {
    long value = 0; // a handle, or a byte count; -1 on failure
    int error = 0;  // the errno of a failure, 0 on success, or kDosErrorNotAFile
};

// The error of a name that is there as something other than a regular file (a FIFO, a device,
// a socket): a disk under DOS held only files, so no DOS error number says it.
constexpr int kDosErrorNotAFile = -4096;

// Opens an existing file for reading (a folder opens too and fails at the first read); a FIFO,
// device or socket under the name is refused at once, without waiting on it.
DosResult dosOpenForReading(const char* fileName);
// Creates the file, or replaces it, whole or not at all: the bytes go to a new file beside it,
// which dosClose puts in its place; until then the old file (or none) stays as it was. A name
// that is there as something other than a regular file is refused.
DosResult dosCreate(const char* fileName);
// Reads up to count bytes, short only at the end of the file.
DosResult dosRead(long handle, unsigned char* bytes, std::size_t count);
// One write of count bytes; a short count means the disk is full.
DosResult dosWrite(long handle, const unsigned char* bytes, std::size_t count);
// Closes the handle. A created file is flushed to the disk and put in place of the old one; when
// that fails, it goes and the old file stays.
DosResult dosClose(long handle);
// Closes a created file without putting it in place: what was written goes, the old file stays.
// For any other handle the same as dosClose.
DosResult dosCloseDiscarding(long handle);
