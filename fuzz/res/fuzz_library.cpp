// Library bytes -> the reader and every loader on every member name the directory holds.
#include "pc/heap.h"
#include "res/font.h"
#include "res/image.h"
#include "res/library.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxNamesTried = 64;

const std::string& libraryPath() {
    static const std::string path = [] {
        std::random_device random;
        return (std::filesystem::temp_directory_path() /
                ("fuzz_library." + std::to_string(random()) + ".gfx"))
            .string();
    }();
    return path;
}

std::uint32_t u32At(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
}

// The names the directory holds, found as the reader would, plus names that hold no member.
std::vector<std::string> namesIn(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> names = {"MDISK.PAL", "FONT.FNT", "NOT.THERE"};
    if (size < 4) {
        return names;
    }
    std::uint64_t at = u32At(data + size - 4) + std::uint64_t{7};
    if (at > size) {
        return names;
    }
    unsigned count = data[at - 2] | data[at - 1] << 8;
    for (unsigned i = 0; i < count && names.size() < kMaxNamesTried && at + 27 <= size;
         ++i, at += 27) {
        std::string name;
        for (std::size_t k = 0; k < 12 && data[at + k] != 0; ++k) {
            name.push_back(static_cast<char>(data[at + k]));
        }
        names.push_back(name);
    }
    return names;
}

const char* const kMemberNames[] = {"MDISK.PAL",   "F1UP.GFX", "FONT.FNT",  "KALDORA.GFX",
                                    "kaldora.pal", "CBW.GFX",  "FRAME.GFX", "F1UP.GFX"};

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A well-formed library around members taken from the input: per member a name index, a 16-bit
// length and that many bytes. Gets the fuzzer past the header to the loaders quickly.
std::vector<std::uint8_t> wellFormedLibrary(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    struct Placed {
        const char* name;
        std::uint32_t offset, size;
    };
    std::vector<Placed> placed;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const char* name = kMemberNames[data[at] % std::size(kMemberNames)];
        std::size_t length = data[at + 1] | data[at + 2] << 8;
        at += 3;
        length = std::min(length, size - at);
        placed.push_back(
            {name, static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(length)});
        out.insert(out.end(), data + at, data + at + length);
        at += length;
    }
    auto header = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), {'L', 'I', 'B', 0, 0, static_cast<std::uint8_t>(placed.size()),
                           static_cast<std::uint8_t>(placed.size() >> 8)});
    for (const Placed& member : placed) {
        std::size_t entry = out.size();
        out.resize(entry + 19, 0);
        std::copy(member.name, member.name + std::char_traits<char>::length(member.name),
                  out.begin() + static_cast<std::ptrdiff_t>(entry));
        putU32(out, member.offset);
        putU32(out, member.size);
    }
    putU32(out, header);
    return out;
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
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    std::FILE* file = std::fopen(libraryPath().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    std::size_t liveBefore = heapLiveBlocks();
    if (libOpen(libraryPath().c_str()) == 1) {
        Font font{};
        for (const std::string& name : namesIn(data, size)) {
            if (libFindMember(name.c_str())) {
                // Words and bytes, well past the member's end.
                for (int i = 0; i < 8; ++i) {
                    libReadWord();
                    libReadByte();
                }
                libEndMember();
            }
            freeImage(loadImage(name.c_str()));
            freePalette(loadPalette(name.c_str()));
            loadFont(name.c_str(), &font);
            if (libEndMember() != 0) {
                std::abort(); // a loader left its member open
            }
        }
        freeFont(&font);
        libClose();
    }
    if (libClose() != 0 || heapCheck() != 1 || heapLiveBlocks() != liveBefore) {
        std::abort();
    }
    return 0;
}
