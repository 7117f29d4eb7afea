// Library bytes -> the format code the reader and every loader run, on every member name the
// directory holds, straight from memory.
#include "pc/little_endian.h"
#include "res/font_format.h"
#include "res/image_format.h"
#include "res/library_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxNamesTried = 64;

// The names the directory holds, plus names that hold no member.
std::vector<std::string> namesIn(ByteSpan file, std::uint32_t headerOffset,
                                 std::uint16_t memberCount) {
    std::vector<std::string> names = {"MDISK.PAL", "FONT.FNT", "NOT.THERE"};
    LibEntry entry;
    for (std::uint32_t i = 0; i < memberCount && names.size() < kMaxNamesTried &&
                              libEntryAt(file, headerOffset, i, &entry);
         ++i) {
        names.emplace_back(entry.name);
    }
    return names;
}

const char* const kMemberNames[] = {"MDISK.PAL",   "F1UP.GFX", "FONT.FNT",  "KALDORA.GFX",
                                    "kaldora.pal", "CBW.GFX",  "FRAME.GFX", "F1UP.GFX"};

// A well-formed library around members taken from the input: per member a name index, a 16-bit
// length and that many bytes. Gets the fuzzer past the header to the decoders quickly.
std::vector<std::uint8_t> wellFormedLibrary(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    std::vector<LibEntry> entries;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const char* name = kMemberNames[data[at] % std::size(kMemberNames)];
        std::size_t length = std::min<std::size_t>(readLe16(data + at + 1), size - at - 3);
        at += 3;
        entries.push_back(libEntry(name, static_cast<std::int32_t>(out.size()),
                                   static_cast<std::int32_t>(length)));
        out.insert(out.end(), data + at, data + at + length);
        at += length;
    }
    auto header = static_cast<std::uint32_t>(out.size());
    out.resize(out.size() + libDirectoryBytes(entries.size()));
    encodeLibDirectory(std::span(out).subspan(header), header, entries);
    return out;
}

// Every decoder a loader runs, from a fresh cursor each, as the loaders find the member anew.
void decodeMember(ByteSpan file, const LibEntry& entry) {
    MemberCursor cursor = memberCursor(file, entry.offset, entry.size);
    // Words and bytes, well past the member's end.
    for (int i = 0; i < 8; ++i) {
        memberReadWord(&cursor);
        memberReadByte(&cursor);
    }
    cursor = memberCursor(file, entry.offset, entry.size);
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    if (decodeImageSize(&cursor, &width, &height)) {
        std::vector<std::uint8_t> pixels(std::size_t{width} * height);
        decodeImagePixels(&cursor, pixels);
    }
    cursor = memberCursor(file, entry.offset, entry.size);
    std::array<std::uint8_t, kPaletteBytes> palette;
    decodePalette(&cursor, palette);
    cursor = memberCursor(file, entry.offset, entry.size);
    if (!decodeFontMagic(&cursor)) {
        return;
    }
    int count = decodeFontCount(&cursor);
    for (int n = 0; n < count; ++n) {
        GlyphHeader header;
        if (!decodeGlyphHeader(&cursor, &header)) {
            return;
        }
        std::vector<std::uint8_t> pixels(std::size_t{header.width} * header.height);
        if (!decodeGlyphPixels(&cursor, pixels)) {
            return;
        }
    }
}

} // namespace

// The first byte chooses: even, the rest is the library file as it stands; odd, the rest is
// made into a well-formed library of members.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
    if (inputSize == 0) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(input + 1, input + inputSize);
    if (input[0] & 1) {
        bytes = wellFormedLibrary(bytes.data(), bytes.size());
    }
    ByteSpan file(bytes);
    std::uint32_t headerOffset = 0;
    std::uint16_t memberCount = 0;
    if (!libHeaderOffset(file, &headerOffset, &memberCount)) {
        return 0;
    }
    for (const std::string& name : namesIn(file, headerOffset, memberCount)) {
        LibEntry entry;
        if (libFindEntry(file, headerOffset, memberCount, name.c_str(), &entry)) {
            if (!libNamesEqual(entry.name, name.c_str())) {
                std::abort(); // the lookup took an entry of another name
            }
            decodeMember(file, entry);
        }
    }
    return 0;
}
