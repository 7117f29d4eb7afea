// The resource library reader: the file read whole through the PC's DOS file calls into one
// buffer, the header offset and count, and at most one open member. The directory is scanned
// in the buffer again at every lookup.
#include "res/library.h"

#include <new>
#include <vector>

#include "pc/dos_files.h"
#include "res/library_format.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

int libraryOpen = 0;
std::vector<std::uint8_t> libFile;
std::uint32_t headerOffset = 0;
std::uint16_t memberCount = 0;
int memberOpen = 0;
MemberCursor member;

// The whole file into libFile; 0 when it cannot be opened, read or held.
int readWholeFile(const char* path) {
    DosResult handle = dosOpenForReading(path);
    if (handle.value < 0) {
        return 0;
    }
    int ok = 1;
    try {
        for (;;) {
            std::size_t at = libFile.size();
            libFile.resize(at + kReadChunk);
            DosResult got = dosRead(handle.value, libFile.data() + at, kReadChunk);
            if (got.value < 0) {
                ok = 0;
                break;
            }
            libFile.resize(at + static_cast<std::size_t>(got.value));
            if (static_cast<std::size_t>(got.value) < kReadChunk) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    dosClose(handle.value);
    return ok;
}

void dropFile() {
    std::vector<std::uint8_t>().swap(libFile);
    libraryOpen = 0;
    memberOpen = 0;
}

} // namespace

int libOpen(const char* path) {
    if (libraryOpen) {
        return 0;
    }
    if (!readWholeFile(path) || !libHeaderOffset(libFile, &headerOffset, &memberCount)) {
        dropFile();
        return 0;
    }
    libraryOpen = 1;
    memberOpen = 0;
    return 1;
}

int libClose() {
    if (!libraryOpen) {
        return 0;
    }
    dropFile();
    return 1;
}

int libFindMember(const char* name) {
    if (!libraryOpen || memberOpen) {
        return 0;
    }
    LibEntry entry;
    if (!libFindEntry(libFile, headerOffset, memberCount, name, &entry)) {
        return 0;
    }
    member = memberCursor(libFile, entry.offset, entry.size);
    memberOpen = 1;
    return 1;
}

MemberCursor* libMemberCursor() {
    return libraryOpen && memberOpen ? &member : nullptr;
}

std::int16_t libReadByte() {
    return libraryOpen && memberOpen ? memberReadByte(&member) : std::int16_t{-1};
}

std::int16_t libReadWord() {
    return libraryOpen && memberOpen ? memberReadWord(&member) : std::int16_t{-1};
}

int libEndMember() {
    if (!libraryOpen || !memberOpen) {
        return 0;
    }
    memberOpen = 0;
    return 1;
}
