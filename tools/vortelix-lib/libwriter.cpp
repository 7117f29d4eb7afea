// Encoding and decoding of members and of the library archive, with the program's reading rules.
#include "libwriter.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <limits>

namespace libwriter {
namespace {

constexpr std::uint8_t kRunMarker = 0xFF;
constexpr std::uint32_t kMaxRun = 65535;
constexpr std::size_t kNameField = 13;
constexpr std::size_t kNameCompared = 12;
constexpr std::size_t kEntryOffsetField = 19;
constexpr std::size_t kEntrySizeField = 23;
constexpr std::array<std::uint8_t, 4> kFontMagic = {'N', 'F', 'N', 'T'};
constexpr std::size_t kMaxGlyphs = 255;

void putU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

std::uint32_t getU32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

char foldCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Hands out a member's bytes as the program's reader does: -1 once the member is used up.
class MemberReader {
  public:
    explicit MemberReader(const Bytes& bytes) : bytes_(bytes) {}
    int byte() { return at_ < bytes_.size() ? bytes_[at_++] : -1; }
    int word() {
        if (at_ >= bytes_.size()) {
            return -1;
        }
        int low = byte();
        int high = byte();
        return low < 0 || high < 0 ? -1 : low | high << 8;
    }

  private:
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

} // namespace

Bytes encodePicture(std::uint32_t width, std::uint32_t height, const Bytes& pixels) {
    if (width > 0xFFFF || height > 0xFFFF) {
        throw Error("picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    ": width and height must be at most 65535");
    }
    std::uint64_t pixelCount = std::uint64_t{width} * height;
    if (pixelCount > kMaxPicturePixels) {
        throw Error("picture of " + std::to_string(width) + "x" + std::to_string(height) + " has " +
                    std::to_string(pixelCount) + " pixels; a picture may hold at most " +
                    std::to_string(kMaxPicturePixels));
    }
    if (pixels.size() != pixelCount) {
        throw Error("picture of " + std::to_string(width) + "x" + std::to_string(height) +
                    " given " + std::to_string(pixels.size()) + " pixels");
    }
    Bytes out;
    putU16(out, width);
    putU16(out, height);
    std::size_t i = 0;
    while (i < pixels.size()) {
        std::uint8_t value = pixels[i];
        std::size_t length = 1;
        while (i + length < pixels.size() && pixels[i + length] == value && length < kMaxRun) {
            ++length;
        }
        // A run costs 4 bytes; a literal costs 1 per pixel, or 3 for a pixel of 0xFF.
        std::size_t literalBytes = value == kRunMarker ? 3 * length : length;
        if (literalBytes > 4) {
            out.push_back(kRunMarker);
            putU16(out, static_cast<std::uint32_t>(length));
            out.push_back(value);
        } else {
            for (std::size_t k = 0; k < length; ++k) {
                if (value == kRunMarker) {
                    out.insert(out.end(), {kRunMarker, 0, 0});
                } else {
                    out.push_back(value);
                }
            }
        }
        i += length;
    }
    return out;
}

Picture decodePicture(const Bytes& member) {
    MemberReader reader(member);
    Picture picture;
    picture.width = static_cast<std::uint16_t>(reader.word());
    picture.height = static_cast<std::uint16_t>(reader.word());
    std::uint32_t pixelCount = std::uint32_t{picture.width} * picture.height;
    if (pixelCount > kMaxPicturePixels) {
        throw Error("picture of " + std::to_string(picture.width) + "x" +
                    std::to_string(picture.height) + " holds more than " +
                    std::to_string(kMaxPicturePixels) + " pixels and cannot be loaded");
    }
    picture.pixels.reserve(pixelCount);
    while (picture.pixels.size() < pixelCount) {
        auto b = static_cast<std::uint8_t>(reader.byte());
        if (b != kRunMarker) {
            picture.pixels.push_back(b);
            continue;
        }
        auto count = static_cast<std::uint16_t>(reader.word());
        if (count == 0) {
            picture.pixels.push_back(kRunMarker);
            continue;
        }
        auto value = static_cast<std::uint8_t>(reader.byte());
        std::size_t take = std::min<std::size_t>(count, pixelCount - picture.pixels.size());
        picture.pixels.insert(picture.pixels.end(), take, value);
    }
    return picture;
}

Bytes encodeFont(const std::vector<Glyph>& glyphs) {
    if (glyphs.size() > kMaxGlyphs) {
        throw Error("a font holds at most 255 glyphs, not " + std::to_string(glyphs.size()));
    }
    std::array<bool, 256> seen{};
    Bytes out(kFontMagic.begin(), kFontMagic.end());
    out.push_back(static_cast<std::uint8_t>(glyphs.size()));
    for (const Glyph& glyph : glyphs) {
        if (seen[glyph.code]) {
            throw Error("glyph code " + std::to_string(glyph.code) + " given twice");
        }
        seen[glyph.code] = true;
        if (glyph.pixels.size() != std::size_t{glyph.width} * glyph.height) {
            throw Error("glyph " + std::to_string(glyph.code) + " of " +
                        std::to_string(glyph.width) + "x" + std::to_string(glyph.height) +
                        " given " + std::to_string(glyph.pixels.size()) + " pixels");
        }
        out.insert(out.end(), {glyph.code, glyph.width, glyph.height});
        out.insert(out.end(), glyph.pixels.begin(), glyph.pixels.end());
    }
    return out;
}

std::vector<Glyph> decodeFont(const Bytes& member) {
    MemberReader reader(member);
    for (std::uint8_t expected : kFontMagic) {
        if (reader.byte() != expected) {
            throw Error("font member does not begin with \"NFNT\"");
        }
    }
    int count = reader.byte();
    if (count < 0) {
        throw Error("font member ends before its glyph count");
    }
    std::array<Glyph, 256> table;
    std::array<bool, 256> present{};
    for (int n = 0; n < count; ++n) {
        int code = reader.byte();
        int width = reader.byte();
        int height = reader.byte();
        if (code < 0 || width < 0 || height < 0) {
            throw Error("font member ends inside glyph record " + std::to_string(n + 1) + " of " +
                        std::to_string(count));
        }
        Glyph glyph{static_cast<std::uint8_t>(code),
                    static_cast<std::uint8_t>(width),
                    static_cast<std::uint8_t>(height),
                    {}};
        for (int i = 0; i < width * height; ++i) {
            int pixel = reader.byte();
            if (pixel < 0) {
                throw Error("font member ends inside the pixels of glyph " + std::to_string(code));
            }
            glyph.pixels.push_back(static_cast<std::uint8_t>(pixel));
        }
        table[code] = std::move(glyph);
        present[code] = true;
    }
    std::vector<Glyph> glyphs;
    for (std::size_t code = 0; code < table.size(); ++code) {
        if (present[code]) {
            glyphs.push_back(std::move(table[code]));
        }
    }
    return glyphs;
}

void checkMemberName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) {
        throw Error("member name \"" + name + "\" must have 1 to 12 characters");
    }
    for (char c : name) {
        if (c <= ' ' || c > '~' || c == '/' || c == '\\') {
            throw Error("member name \"" + name +
                        "\" may hold only printable ASCII characters other than '/' and '\\'");
        }
    }
    if (name == "." || name == "..") {
        throw Error("member name \"" + name + "\" is not allowed");
    }
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return foldCase(x) == foldCase(y);
           });
}

Bytes libraryBytes(const std::vector<Member>& members) {
    if (members.size() > 0xFFFF) {
        throw Error("a library holds at most 65535 members");
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        checkMemberName(members[i].name);
        for (std::size_t j = 0; j < i; ++j) {
            if (sameName(members[i].name, members[j].name)) {
                throw Error("member names \"" + members[j].name + "\" and \"" + members[i].name +
                            "\" are the same without regard to case");
            }
        }
    }
    constexpr std::uint64_t kMaxFile = std::numeric_limits<std::int32_t>::max();
    Bytes out;
    std::vector<std::uint32_t> offsets;
    for (const Member& member : members) {
        if (out.size() + member.bytes.size() > kMaxFile) {
            throw Error("library would pass 2 GiB at member \"" + member.name + "\"");
        }
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), member.bytes.begin(), member.bytes.end());
    }
    auto headerOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), {'L', 'I', 'B', 0, 0});
    putU16(out, static_cast<std::uint32_t>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        Bytes name(kNameField, 0);
        std::copy(members[i].name.begin(), members[i].name.end(), name.begin());
        out.insert(out.end(), name.begin(), name.end());
        putU16(out, 0);
        putU32(out, 0);
        putU32(out, offsets[i]);
        putU32(out, static_cast<std::uint32_t>(members[i].bytes.size()));
    }
    putU32(out, headerOffset);
    return out;
}

void writeLibrary(const std::string& path, const std::vector<Member>& members) {
    Bytes bytes = libraryBytes(members);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw Error("cannot write " + path);
    }
}

Library parseLibrary(Bytes file) {
    Library library;
    library.file = std::move(file);
    const Bytes& bytes = library.file;
    if (bytes.size() < 4) {
        throw Error("not a resource library: " + std::to_string(bytes.size()) +
                    " bytes, too short for the header offset");
    }
    library.headerOffset = getU32(bytes, bytes.size() - 4);
    std::uint64_t header = library.headerOffset;
    if (header + kHeaderBytes > bytes.size() || bytes[header] != 'L' || bytes[header + 1] != 'I' ||
        bytes[header + 2] != 'B') {
        throw Error("not a resource library: no \"LIB\" header at offset " +
                    std::to_string(header));
    }
    unsigned count = bytes[header + 5] | bytes[header + 6] << 8;
    std::uint64_t at = header + kHeaderBytes;
    for (unsigned i = 0; i < count; ++i, at += kEntryBytes) {
        if (at + kEntryBytes > bytes.size()) {
            library.directoryCut = true;
            break;
        }
        Entry entry;
        for (std::size_t k = 0; k < kNameCompared && bytes[at + k] != 0; ++k) {
            entry.name.push_back(static_cast<char>(bytes[at + k]));
        }
        entry.offset = static_cast<std::int32_t>(getU32(bytes, at + kEntryOffsetField));
        entry.size = static_cast<std::int32_t>(getU32(bytes, at + kEntrySizeField));
        library.entries.push_back(std::move(entry));
    }
    return library;
}

Library readLibrary(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Error("cannot open " + path);
    }
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        throw Error("cannot read " + path);
    }
    try {
        return parseLibrary(std::move(bytes));
    } catch (const Error& error) {
        throw Error(path + ": " + error.what());
    }
}

Bytes memberBytes(const Library& library, const Entry& entry) {
    if (entry.offset < 0 || entry.size <= 0 ||
        static_cast<std::uint64_t>(entry.offset) >= library.file.size()) {
        return {};
    }
    std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t(entry.offset) + entry.size, library.file.size());
    return Bytes(library.file.begin() + entry.offset,
                 library.file.begin() + static_cast<std::ptrdiff_t>(end));
}

const Entry* findEntry(const Library& library, const std::string& name) {
    for (const Entry& entry : library.entries) {
        bool equal = true;
        for (std::size_t i = 0; i < kNameCompared; ++i) {
            char a = foldCase(i < entry.name.size() ? entry.name[i] : '\0');
            char b = foldCase(i < name.size() ? name[i] : '\0');
            if (a != b) {
                equal = false;
                break;
            }
            if (a == 0) {
                break;
            }
        }
        if (equal) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace libwriter
