#pragma once
// DOS file handles (INT 21h open, create, read, write, close) as the sound kit uses them for its
// configuration file: each call answers the operating system's error number on failure.
#include <cstddef>

struct DosResult {
    long value = 0; // a handle, or a byte count; -1 on failure
    int error = 0;  // the errno of a failure, 0 on success
};

// Opens an existing file for reading.
DosResult dosOpenForReading(const char* fileName);
// Creates the file or truncates it, for writing.
DosResult dosCreate(const char* fileName);
// Reads up to count bytes, short only at the end of the file.
DosResult dosRead(long handle, unsigned char* bytes, std::size_t count);
// One write of count bytes; a short count means the disk is full.
DosResult dosWrite(long handle, const unsigned char* bytes, std::size_t count);
// Closes the handle; a failure can mean written bytes never reached the disk.
DosResult dosClose(long handle);
