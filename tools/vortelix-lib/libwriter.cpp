// Members and the library archive as files and vectors, over the format code of the program's
// own readers.
#include "libwriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "files/output_file.h"
#include "pc/little_endian.h"
#include "res/font_format.h"
#include "res/image_format.h"
#include "res/library_format.h"

namespace libwriter {
namespace {

std::string sizeText(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The member alone: nothing follows its last byte.
MemberCursor cursorOver(const Bytes& member) {
    return memberCursor(member, 0, static_cast<std::int32_t>(member.size()));
}

// Shared by both public overloads, which differ only in the cursor they build. The size must be
// read before the pixels, because decodeImageSize moves the cursor on to where decodeImagePixels
// starts.
Picture decodePicture(MemberCursor cursor) {
    Picture picture;
    if (!decodeImageSize(&cursor, &picture.width, &picture.height)) {
        throw Error("picture of " + sizeText(picture.width, picture.height) + " holds more than " +
                    std::to_string(kMaxPicturePixels) + " pixels and cannot be loaded");
    }
    // Memory is taken only after the size check has passed, so a damaged header cannot ask for
    // more than kMaxPicturePixels bytes.
    picture.pixels.resize(std::size_t{picture.width} * picture.height);
    decodeImagePixels(&cursor, picture.pixels);
    return picture;
}

// Reads the magic, the count and then the glyph records in stored order, dropping each glyph into
// a slot chosen by its code. Walking the slots afterwards gives code order without a sort: records
// 66, 65, 66 come out as 65 and then the second 66.
std::vector<Glyph> decodeFont(MemberCursor cursor) {
    if (!decodeFontMagic(&cursor)) {
        throw Error("font member does not begin with \"NFNT\"");
    }
    int count = decodeFontCount(&cursor);
    // A negative count marks a member that ended too early. A count of zero is valid and gives an
    // empty list.
    if (count < 0) {
        throw Error("font member ends before its glyph count");
    }
    std::array<Glyph, 256> table;
    // Tells an absent code from a stored glyph of zero width or height, since both leave an empty
    // pixel vector in the table.
    std::array<bool, 256> present{};
    for (int n = 0; n < count; ++n) {
        GlyphHeader header;
        if (!decodeGlyphHeader(&cursor, &header)) {
            throw Error("font member ends inside glyph record " + std::to_string(n + 1) + " of " +
                        std::to_string(count));
        }
        Glyph glyph{header.code, header.width, header.height,
                    Bytes(std::size_t{header.width} * header.height)};
        if (!decodeGlyphPixels(&cursor, glyph.pixels)) {
            throw Error("font member ends inside the pixels of glyph " +
                        std::to_string(header.code));
        }
        table[header.code] = std::move(glyph);
        // Indexed through header because glyph has just been moved from.
        present[header.code] = true;
    }
    std::vector<Glyph> glyphs;
    for (std::size_t code = 0; code < table.size(); ++code) {
        if (present[code]) {
            glyphs.push_back(std::move(table[code]));
        }
    }
    return glyphs;
}

// Hands over the whole file with the entry's bounds, not a copy of the member as memberBytes would
// make, so that decoding can see the bytes that follow the member.
MemberCursor cursorOver(const Library& library, const Entry& entry) {
    return memberCursor(library.file, entry.offset, entry.size);
}

} // namespace

Bytes encodePicture(std::uint32_t width, std::uint32_t height, const Bytes& pixels) {
    // Both sides are stored as 16 bits. Without this test the casts below would wrap, turning a
    // width of 65536 into 0.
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
    // The buffer starts at the capacity imageCodeCapacity gives for this many pixels. encodeImage
    // fills it and returns the length used, and only then does resize cut off the unused end.
    Bytes out(imageCodeCapacity(pixels.size()));
    out.resize(encodeImage(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                           pixels, out));
    return out;
}

Picture decodePicture(const Bytes& member) {
    return decodePicture(cursorOver(member));
}

Picture decodePicture(const Library& library, const Entry& entry) {
    return decodePicture(cursorOver(library, entry));
}

Bytes encodeFont(const std::vector<Glyph>& glyphs) {
    // The count goes into the header as one byte, so 256 glyphs would be written as 0.
    if (glyphs.size() > kMaxGlyphs) {
        throw Error("a font holds at most 255 glyphs, not " + std::to_string(glyphs.size()));
    }
    std::array<bool, 256> seen{};
    Bytes out(kFontHeaderBytes);
    encodeFontHeader(std::span<std::uint8_t, kFontHeaderBytes>(out.data(), kFontHeaderBytes),
                     static_cast<std::uint8_t>(glyphs.size()));
    for (const Glyph& glyph : glyphs) {
        // A repeat is refused because decodeFont keeps only the last record of a code, so the
        // earlier glyph would be lost on loading.
        if (seen[glyph.code]) {
            throw Error("glyph code " + std::to_string(glyph.code) + " given twice");
        }
        seen[glyph.code] = true;
        // The record holds no pixel count, only width and height, so a wrong length would shift
        // every later record. A glyph of 8x10 must bring exactly 80 pixels.
        if (glyph.pixels.size() != std::size_t{glyph.width} * glyph.height) {
            throw Error("glyph " + std::to_string(glyph.code) + " of " +
                        sizeText(glyph.width, glyph.height) + " given " +
                        std::to_string(glyph.pixels.size()) + " pixels");
        }
        // Kept as an offset, not a pointer, because resize may move the storage. The pointer for
        // the span is taken after it.
        std::size_t at = out.size();
        out.resize(at + kGlyphHeaderBytes);
        encodeGlyphHeader(
            std::span<std::uint8_t, kGlyphHeaderBytes>(out.data() + at, kGlyphHeaderBytes),
            {glyph.code, glyph.width, glyph.height});
        out.insert(out.end(), glyph.pixels.begin(), glyph.pixels.end());
    }
    return out;
}

std::vector<Glyph> decodeFont(const Bytes& member) {
    return decodeFont(cursorOver(member));
}

std::vector<Glyph> decodeFont(const Library& library, const Entry& entry) {
    return decodeFont(cursorOver(library, entry));
}

// The result has kPaletteBytes bytes whatever the entry's size, so a short palette is not reported
// as an error here.
Bytes loadedPalette(const Library& library, const Entry& entry) {
    MemberCursor cursor = cursorOver(library, entry);
    Bytes rgb(kPaletteBytes);
    decodePalette(&cursor, std::span<std::uint8_t, kPaletteBytes>(rgb.data(), kPaletteBytes));
    return rgb;
}

void checkMemberName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) {
        throw Error("member name \"" + shownName(name) + "\" must have 1 to 12 characters");
    }
    for (char c : name) {
        // Where char is signed, bytes above 0x7F are negative and fall to the first test; where it
        // is unsigned, the second test catches them.
        if (c <= ' ' || c > '~' || c == '/' || c == '\\') {
            throw Error("member name \"" + shownName(name) +
                        "\" may hold only printable ASCII characters other than '/' and '\\'");
        }
    }
    // Both names pass the character test above, but as file names they would mean a folder itself
    // or its parent.
    if (name == "." || name == "..") {
        throw Error("member name \"" + shownName(name) + "\" is not allowed");
    }
}

bool sameName(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts keep bytes above 0x7F from being folded as negative numbers.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return libFoldCase(static_cast<unsigned char>(x)) ==
                      libFoldCase(static_cast<unsigned char>(y));
           });
}

// Works in two passes: all names are checked before any data is copied, then the data is laid end
// to end while the directory entries are gathered.
Bytes libraryBytes(const std::vector<Member>& members) {
    if (members.size() > 0xFFFF) {
        throw Error("a library holds at most 65535 members");
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        checkMemberName(members[i].name);
        // Compares each name with all earlier ones, so the work grows with the square of the
        // member count.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameName(members[i].name, members[j].name)) {
                throw Error("member names \"" + shownName(members[j].name) + "\" and \"" +
                            shownName(members[i].name) + "\" are the same without regard to case");
            }
        }
    }
    // Offsets and sizes are stored as signed 32-bit numbers. Holding the running total to this
    // limit keeps both casts below in range.
    constexpr std::uint64_t kMaxFile = std::numeric_limits<std::int32_t>::max();
    Bytes out;
    std::vector<LibEntry> entries;
    for (const Member& member : members) {
        if (out.size() + member.bytes.size() > kMaxFile) {
            throw Error("library would pass 2 GiB at member \"" + member.name + "\"");
        }
        // Must come before the insert, while out.size() is still the offset at which this member
        // starts. Members of 10 and 5 bytes get offsets 0 and 10.
        entries.push_back(libEntry(member.name.c_str(), static_cast<std::int32_t>(out.size()),
                                   static_cast<std::int32_t>(member.bytes.size())));
        out.insert(out.end(), member.bytes.begin(), member.bytes.end());
    }
    // Taken before the resize, since the header begins where the member data ends: at 15 for
    // members of 10 and 5 bytes.
    auto headerOffset = static_cast<std::uint32_t>(out.size());
    out.resize(out.size() + libDirectoryBytes(entries.size()));
    encodeLibDirectory(std::span(out).subspan(headerOffset), headerOffset, entries);
    return out;
}

void writeLibrary(const std::string& path, const std::vector<Member>& members) {
    // libraryBytes runs to its end before the file is touched, so a refused member list leaves
    // path as it was.
    writeFileWhole(path, libraryBytes(members));
}

void writeFileWhole(const std::string& path, const Bytes& bytes) {
    if (const OutputResult written = writeOutputFile(path, bytes.data(), bytes.size()); !written) {
        throw Error("cannot write " + shownName(path) + ": " + written.reason);
    }
}

Bytes readFileBytes(const std::string& path) {
    // Non-blocking, so a FIFO under the name is refused instead of waited on; a device such as
    // /dev/null reads as it is.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw Error("cannot open " + shownName(path) + ": " + std::strerror(errno));
    }
    struct stat status {};
    // The descriptor is closed by hand on each way out, before the throw.
    if (::fstat(fd, &status) != 0 || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        ::close(fd);
        throw Error("cannot open " + shownName(path) + ": not a regular file");
    }
    Bytes bytes;
    // Read in chunks until the end and not by the size from fstat, which says nothing useful for a
    // device.
    std::uint8_t chunk[65536];
    int error = 0;
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal arrived before any data was read, so the same read is tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Saved at once because the close below may change errno. Bytes read before the
            // failure are thrown away with the exception.
            error = errno;
        }
        if (got <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (error != 0) {
        throw Error("cannot read " + shownName(path) + ": " + std::strerror(error));
    }
    return bytes;
}

std::string shownName(const std::string& name) {
    std::string shown;
    for (char c : name) {
        // Unsigned, so that a byte such as 0xE9 gives the digit indexes 14 and 9 and not a
        // negative index.
        auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a name that really contains the characters \x1B shows
        // as \x5Cx1B and differs from one holding the escape byte.
        if (byte < 0x20 || byte > 0x7E || byte == '\\') {
            const char* digits = "0123456789ABCDEF";
            shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
        } else {
            shown.push_back(c);
        }
    }
    return shown;
}

Library parseLibrary(Bytes file) {
    Library library;
    library.file = std::move(file);
    const Bytes& bytes = library.file;
    // Also guarantees that the four tail bytes read for the error message below exist.
    if (bytes.size() < kLibTailBytes) {
        throw Error("not a resource library: " + std::to_string(bytes.size()) +
                    " bytes, too short for the header offset");
    }
    std::uint16_t count = 0;
    if (!libHeaderOffset(bytes, &library.headerOffset, &count)) {
        throw Error("not a resource library: no \"LIB\" header at offset " +
                    std::to_string(readLe32(bytes.data() + bytes.size() - kLibTailBytes)));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        LibEntry stored;
        if (!libEntryAt(bytes, library.headerOffset, i, &stored)) {
            // A directory that runs past the end of the file is flagged, not refused, so the
            // entries already read remain usable.
            library.directoryCut = true;
            break;
        }
        library.entries.push_back({stored.name, stored.offset, stored.size});
    }
    return library;
}

Library readLibrary(const std::string& path) {
    // Kept outside the try because errors from readFileBytes already name the path, while those
    // from parseLibrary do not.
    Bytes bytes = readFileBytes(path);
    try {
        return parseLibrary(std::move(bytes));
    } catch (const Error& error) {
        throw Error(shownName(path) + ": " + error.what());
    }
}

Bytes memberBytes(const Library& library, const Entry& entry) {
    // The sign of offset is tested before the cast, which would turn a negative value into a huge
    // one. Bad offsets and sizes give an empty result, not an error.
    if (entry.offset < 0 || entry.size <= 0 ||
        static_cast<std::uint64_t>(entry.offset) >= library.file.size()) {
        return {};
    }
    // Added in 64 bits because offset plus size can pass the signed 32-bit limit. In a file of 100
    // bytes, offset 90 with size 20 ends at 100 and gives 10 bytes.
    std::uint64_t end = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(entry.offset) + entry.size, library.file.size());
    return Bytes(library.file.begin() + entry.offset,
                 library.file.begin() + static_cast<std::ptrdiff_t>(end));
}

// The pointer leads into library.entries, so it holds only while the library lives and that vector
// is unchanged.
const Entry* findEntry(const Library& library, const std::string& name) {
    for (const Entry& entry : library.entries) {
        if (libNamesEqual(entry.name.c_str(), name.c_str())) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace libwriter
