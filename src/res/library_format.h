#pragma once
// The resource library's layout: member data, then the header at offset H ("LIB", two reserved
// bytes, the member count), the 27-byte directory entries right behind it, and H as the file's
// last four bytes.
#include <cstdint>
#include <span>

#include "res/member_cursor.h"

constexpr std::uint32_t kLibTailBytes = 4;
constexpr std::uint32_t kLibHeaderBytes = 7;
constexpr std::uint32_t kLibEntryBytes = 27;
// The name field holds at most 12 characters and a NUL; lookups compare those 12.
constexpr std::uint32_t kLibNameField = 13;
constexpr std::uint32_t kLibNameCompared = 12;
constexpr std::uint32_t kLibEntryOffsetField = 19;
constexpr std::uint32_t kLibEntrySizeField = 23;
constexpr std::uint8_t kLibMagic[3] = {'L', 'I', 'B'};

// One directory entry as stored; offset and size are signed, as the reader compares them.
struct LibEntry {
    char name[kLibNameField]; // always NUL-terminated
    std::int32_t offset;
    std::int32_t size;
};

// Where the header of a library file lies, from its last four bytes; 0 when the file is too
// short to hold them or no "LIB" header is there.
int libHeaderOffset(ByteSpan file, std::uint32_t* headerOffset, std::uint16_t* memberCount);
// Entry index of the directory behind the header at headerOffset; 0 when the file ends inside it.
int libEntryAt(ByteSpan file, std::uint32_t headerOffset, std::uint32_t index, LibEntry* entry);
// c with ASCII a-z as A-Z, as names compare.
int libFoldCase(int c);
// Equal when they agree, ignoring ASCII case, up to where both end or the 12th character.
int libNamesEqual(const char* entryName, const char* name);
// The first of count entries whose name equals name, as a lookup takes it; 0 when none does or
// the directory ends first.
int libFindEntry(ByteSpan file, std::uint32_t headerOffset, std::uint16_t memberCount,
                 const char* name, LibEntry* entry);

// A name of at most 12 characters as an entry holds it, NUL-filled.
LibEntry libEntry(const char* name, std::int32_t offset, std::int32_t size);
// Bytes of the header, a directory of count entries and the tail behind the member data.
constexpr std::size_t libDirectoryBytes(std::size_t count) {
    return kLibHeaderBytes + count * kLibEntryBytes + kLibTailBytes;
}
// The header at headerOffset (the end of the member data), the entries in order and the tail,
// into out of libDirectoryBytes(entries.size()) bytes; at most 65,535 entries, reserved fields 0.
void encodeLibDirectory(std::span<std::uint8_t> out, std::uint32_t headerOffset,
                        std::span<const LibEntry> entries);
