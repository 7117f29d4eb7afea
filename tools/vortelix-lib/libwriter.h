#pragma once
// Making and taking apart resource libraries: picture, palette and font members and the archive
// around them. Used by the vortelix-lib tool and by tests that build fixture disks.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "res/image_format.h"
#include "res/library_format.h"

namespace libwriter {

using Bytes = std::vector<std::uint8_t>;

// Every refusal (bad size, bad name, damaged member, unreadable file) is thrown as this, with a
// message fit to show the user.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr std::uint32_t kMaxPicturePixels = kMaxImagePixels; // the 16-bit record size in memory
constexpr std::size_t kMaxNameLength = kLibNameCompared;

struct Member {
    std::string name;
    Bytes bytes;
};

// Pixels row by row from the top, one colour index each.
struct Picture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Bytes pixels;
};

struct Glyph {
    std::uint8_t code = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    Bytes pixels;
};

// The stored form of a picture member; equal pixels become runs wherever that is shorter.
// Throws when width x height is above kMaxPicturePixels or pixels does not hold width x height.
Bytes encodePicture(std::uint32_t width, std::uint32_t height, const Bytes& pixels);
inline Bytes encodePicture(const Picture& picture) {
    return encodePicture(picture.width, picture.height, picture.pixels);
}
// The picture the program's loader makes of a member that ends its file (a member cut short
// fills with 0xFF).
// Throws when its width x height is above kMaxPicturePixels, which the loader refuses.
Picture decodePicture(const Bytes& member);

// The stored form of a font member, glyphs in the order given. Throws for more than 255 glyphs,
// a repeated code, or pixels not holding width x height.
Bytes encodeFont(const std::vector<Glyph>& glyphs);
// The glyph table the program's loader makes of a member, in code order (a later record of a
// code replaces an earlier one). Throws for a wrong magic or a member ending inside a glyph.
std::vector<Glyph> decodeFont(const Bytes& member);

// Throws unless name is 1 to 12 printable ASCII characters without '/', '\\', or spaces, and
// not "." or "..".
void checkMemberName(const std::string& name);
// Names equal without regard to ASCII case.
bool sameName(const std::string& a, const std::string& b);

// A whole library file: member data in the order given, then header and directory, then the
// header offset. Throws for a bad name, names equal ignoring case, or a library past 2 GiB.
Bytes libraryBytes(const std::vector<Member>& members);
// libraryBytes written to path; throws when the file cannot be written.
void writeLibrary(const std::string& path, const std::vector<Member>& members);

// Writes the file whole or not at all, by the output rule (files/output_file.h); path is left
// as it was on any failure. Throws naming path and the system's reason.
void writeFileWhole(const std::string& path, const Bytes& bytes);
// The whole file; throws naming path and the system's reason.
Bytes readFileBytes(const std::string& path);
// name as it may be shown on a terminal: control bytes, DEL, bytes above 0x7E and the backslash
// as \xNN escapes, so a crafted name can neither move the cursor nor pass for another.
std::string shownName(const std::string& name);

struct Entry {
    std::string name;    // up to the first NUL of the 13-byte field
    std::int32_t offset; // as stored (signed)
    std::int32_t size;   // as stored (signed)
};

struct Library {
    Bytes file;
    std::uint32_t headerOffset = 0;
    std::vector<Entry> entries; // in directory order; a directory cut short by the file's end
                                // keeps its whole entries only
    bool directoryCut = false;
};

// Reads the header and directory as the program's reader does. Throws when the file is not a
// library (shorter than 4 bytes, or no "LIB" at the header offset).
Library parseLibrary(Bytes file);
// Throws when the file cannot be read or is not a library.
Library readLibrary(const std::string& path);
// The bytes of an entry that lie inside the file (fewer than its size when the file ends first).
Bytes memberBytes(const Library& library, const Entry& entry);
// The first entry whose name matches, as the program's lookup finds it, or nullptr.
const Entry* findEntry(const Library& library, const std::string& name);

// An entry decoded as the program's loaders decode it, reading on into the file where the
// program does (a word that starts at the member's last byte takes the next byte of the file).
// Throws as decodePicture and decodeFont of a member do.
Picture decodePicture(const Library& library, const Entry& entry);
std::vector<Glyph> decodeFont(const Library& library, const Entry& entry);
// The palette the program's loader makes of an entry (0xFF for every missing component).
Bytes loadedPalette(const Library& library, const Entry& entry);

} // namespace libwriter
