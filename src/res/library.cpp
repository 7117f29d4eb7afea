// The resource library reader: one buffered stream, the header offset and count, and at most
// one open member. The directory is read from the file again at every lookup.
#include "res/library.h"

#include <cstdio>

#include "pc/dos_names.h"

namespace {

constexpr int kHeaderBytes = 7;
constexpr int kEntryBytes = 27;
constexpr int kNameField = 13;
constexpr int kNameCompared = 12;
constexpr int kEntryOffsetField = 19;
constexpr int kEntrySizeField = 23;

std::FILE* libFile = nullptr;
std::uint32_t headerOffset = 0;
std::uint16_t memberCount = 0;
int memberOpen = 0;
std::int32_t memberOffset = 0;
std::int32_t memberSize = 0;
// 0 when the member's offset cannot be reached; it then reads as if past the end of the file.
int memberReachable = 0;
// Wider than the member size so a word read at the last byte cannot overflow it.
std::int64_t readPosition = 0;

std::uint32_t readU32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Fills bytes from the stream; 0 when the file ends first.
int readBytes(std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i) {
        int c = std::fgetc(libFile);
        if (c == EOF) {
            return 0;
        }
        bytes[i] = static_cast<std::uint8_t>(c);
    }
    return 1;
}

int foldCase(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Equal when they agree, ignoring ASCII case, up to where both end or the 12th character.
int namesEqual(const std::uint8_t* entryName, const char* name) {
    for (int i = 0; i < kNameCompared; ++i) {
        int a = foldCase(entryName[i]);
        int b = foldCase(static_cast<unsigned char>(name[i]));
        if (a != b) {
            return 0;
        }
        if (a == 0) {
            return 1;
        }
    }
    return 1;
}

void closeStream() {
    std::fclose(libFile);
    libFile = nullptr;
    memberOpen = 0;
}

} // namespace

int libOpen(const char* path) {
    if (libFile != nullptr) {
        return 0;
    }
    libFile = std::fopen(dosHostPath(path).c_str(), "rb");
    if (libFile == nullptr) {
        return 0;
    }
    std::uint8_t tail[4];
    // A file shorter than the header offset itself fails the seek or the read.
    if (std::fseek(libFile, -4, SEEK_END) != 0 || !readBytes(tail, 4)) {
        closeStream();
        return 0;
    }
    std::uint32_t offset = readU32(tail);
    std::uint8_t header[kHeaderBytes];
    if (std::fseek(libFile, static_cast<long>(offset), SEEK_SET) != 0 ||
        !readBytes(header, kHeaderBytes) || header[0] != 'L' || header[1] != 'I' ||
        header[2] != 'B') {
        closeStream();
        return 0;
    }
    headerOffset = offset;
    memberCount = static_cast<std::uint16_t>(header[5] | header[6] << 8);
    memberOpen = 0;
    return 1;
}

int libClose() {
    if (libFile == nullptr) {
        return 0;
    }
    closeStream();
    return 1;
}

int libFindMember(const char* name) {
    if (libFile == nullptr || memberOpen) {
        return 0;
    }
    if (std::fseek(libFile, static_cast<long>(headerOffset) + kHeaderBytes, SEEK_SET) != 0) {
        return 0;
    }
    std::uint8_t entry[kEntryBytes];
    for (unsigned i = 0; i < memberCount; ++i) {
        // A directory that runs past the end of the file ends the scan at its last whole entry.
        if (!readBytes(entry, kEntryBytes)) {
            return 0;
        }
        entry[kNameField - 1] = 0;
        if (!namesEqual(entry, name)) {
            continue;
        }
        memberOffset = static_cast<std::int32_t>(readU32(entry + kEntryOffsetField));
        memberSize = static_cast<std::int32_t>(readU32(entry + kEntrySizeField));
        readPosition = 0;
        memberOpen = 1;
        memberReachable = memberOffset >= 0 && std::fseek(libFile, memberOffset, SEEK_SET) == 0;
        return 1;
    }
    return 0;
}

std::int16_t libReadByte() {
    if (libFile == nullptr || !memberOpen || readPosition >= memberSize) {
        return -1;
    }
    int c = memberReachable ? std::fgetc(libFile) : EOF;
    ++readPosition;
    return c == EOF ? std::int16_t{-1} : static_cast<std::int16_t>(c);
}

std::int16_t libReadWord() {
    if (libFile == nullptr || !memberOpen || readPosition >= memberSize) {
        return -1;
    }
    int low = memberReachable ? std::fgetc(libFile) : EOF;
    int high = memberReachable ? std::fgetc(libFile) : EOF;
    readPosition += 2;
    // The file ending inside the word reads as the end, like a byte read there.
    if (low == EOF || high == EOF) {
        return -1;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

int libEndMember() {
    if (libFile == nullptr || !memberOpen) {
        return 0;
    }
    memberOpen = 0;
    return 1;
}
