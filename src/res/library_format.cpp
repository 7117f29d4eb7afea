// Reading and writing the archive's header and directory in a library file's bytes.
#include "res/library_format.h"

#include "pc/little_endian.h"

int libFoldCase(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int libHeaderOffset(ByteSpan file, std::uint32_t* headerOffset, std::uint16_t* memberCount) {
    if (file.size() < kLibTailBytes) {
        return 0;
    }
    std::uint32_t offset = readLe32(file.data() + file.size() - kLibTailBytes);
    // The sum is 64-bit because the stored offset can be anything up to 0xFFFFFFFF, where adding 7
    // in 32 bits would wrap to a small number and pass.
    if (std::uint64_t{offset} + kLibHeaderBytes > file.size()) {
        return 0;
    }
    const std::uint8_t* header = file.data() + offset;
    if (header[0] != kLibMagic[0] || header[1] != kLibMagic[1] || header[2] != kLibMagic[2]) {
        return 0;
    }
    *headerOffset = offset;
    *memberCount = readLe16(header + 5);
    return 1;
}

int libEntryAt(ByteSpan file, std::uint32_t headerOffset, std::uint32_t index, LibEntry* entry) {
    // With the header at 100, entry 2 lies at 100 + 7 + 2 x 27 = 161; the 64-bit sum cannot wrap
    // past the bound check below.
    std::uint64_t at =
        std::uint64_t{headerOffset} + kLibHeaderBytes + std::uint64_t{index} * kLibEntryBytes;
    if (at + kLibEntryBytes > file.size()) {
        return 0;
    }
    const std::uint8_t* bytes = file.data() + at;
    // Twelve of the 13 name bytes are copied and the last is set to NUL, so the name is terminated
    // even when the stored field is not.
    for (std::uint32_t i = 0; i < kLibNameField - 1; ++i) {
        entry->name[i] = static_cast<char>(bytes[i]);
    }
    entry->name[kLibNameField - 1] = 0;
    entry->offset = static_cast<std::int32_t>(readLe32(bytes + kLibEntryOffsetField));
    entry->size = static_cast<std::int32_t>(readLe32(bytes + kLibEntrySizeField));
    return 1;
}

int libNamesEqual(const char* entryName, const char* name) {
    for (std::uint32_t i = 0; i < kLibNameCompared; ++i) {
        int a = libFoldCase(static_cast<unsigned char>(entryName[i]));
        int b = libFoldCase(static_cast<unsigned char>(name[i]));
        if (a != b) {
            return 0;
        }
        // Both names end here. Returning now keeps the loop from reading past the terminator of a
        // short name; a name longer than 12 characters matches on its first 12.
        if (a == 0) {
            return 1;
        }
    }
    return 1;
}

// The first match wins when names repeat. The entry doubles as scratch space, so after a failed
// lookup it may hold the last one scanned.
int libFindEntry(ByteSpan file, std::uint32_t headerOffset, std::uint16_t memberCount,
                 const char* name, LibEntry* entry) {
    for (std::uint32_t i = 0; i < memberCount; ++i) {
        // A directory that runs past the end of the file ends the scan at its last whole entry.
        if (!libEntryAt(file, headerOffset, i, entry)) {
            return 0;
        }
        if (libNamesEqual(entry->name, name)) {
            return 1;
        }
    }
    return 0;
}

LibEntry libEntry(const char* name, std::int32_t offset, std::int32_t size) {
    LibEntry entry{};
    for (std::uint32_t i = 0; i < kLibNameCompared && name[i] != 0; ++i) {
        entry.name[i] = name[i];
    }
    entry.offset = offset;
    entry.size = size;
    return entry;
}

void encodeLibDirectory(std::span<std::uint8_t> out, std::uint32_t headerOffset,
                        std::span<const LibEntry> entries) {
    std::uint8_t* at = out.data();
    at[0] = kLibMagic[0];
    at[1] = kLibMagic[1];
    at[2] = kLibMagic[2];
    at[3] = 0;
    at[4] = 0;
    writeLe16(at + 5, static_cast<std::uint16_t>(entries.size()));
    at += kLibHeaderBytes;
    for (const LibEntry& entry : entries) {
        for (std::uint32_t i = 0; i < kLibEntryOffsetField; ++i) {
            // The name fills bytes 0 to 12; bytes 13 to 18, up to the offset field, are written as
            // zero.
            at[i] = i < kLibNameField ? static_cast<std::uint8_t>(entry.name[i]) : 0;
        }
        writeLe32(at + kLibEntryOffsetField, static_cast<std::uint32_t>(entry.offset));
        writeLe32(at + kLibEntrySizeField, static_cast<std::uint32_t>(entry.size));
        at += kLibEntryBytes;
    }
    // The pointer now stands just behind the last entry, so the tail becomes the final four bytes,
    // where libHeaderOffset looks for it.
    writeLe32(at, headerOffset);
}
