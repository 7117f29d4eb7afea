// list, extract and pack over the member codecs and the PNG files.
#include "commands.h"

#include "picture_colours.h"
#include "png_io.h"

#include "data/library_members.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace libwriter {
namespace {

constexpr const char* kMainPaletteName = kMainPaletteMember;
// Glyph width and height are stored in one byte each, so this is the largest side the narrowing
// casts in fontFromFolder can carry.
constexpr std::uint8_t kMaxGlyphSide = 255;

// Works on its own copy, byte by byte. The inner cast to unsigned char keeps bytes above 0x7F from
// being passed on as negative values where char is signed.
std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(libFoldCase(static_cast<unsigned char>(c)));
    }
    return text;
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the tail. The match is exact in case, so callers pass names already folded with upperCase.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

Bytes readFile(const fs::path& path) {
    return readFileBytes(path.string());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    writeFileWhole(path.string(), bytes);
}

// Entry i is the three bytes i, i, i, which gives 256 * 3 = 768 bytes, the same size the palette
// checks demand.
Bytes greyPalette() {
    Bytes palette;
    for (int i = 0; i < 256; ++i) {
        palette.insert(palette.end(), 3, static_cast<std::uint8_t>(i));
    }
    return palette;
}

// The high four bits pick the first digit and the low four the second, so 0x41 gives "41".
// glyphCode reads the same form back, so the digits must stay upper-case.
std::string hexCode(std::uint8_t code) {
    const char* digits = "0123456789ABCDEF";
    return {digits[code >> 4], digits[code & 15]};
}

// The code of a glyph file "XX.png" (two upper-case hex digits), or -1.
int glyphCode(const std::string& fileName) {
    // The extension is matched exactly, so "41.PNG" is turned down just like "041.png".
    if (fileName.size() != 6 || fileName.compare(2, 4, ".png") != 0) {
        return -1;
    }
    int code = 0;
    for (int i = 0; i < 2; ++i) {
        char c = fileName[static_cast<std::size_t>(i)];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) {
            return -1;
        }
        // For "4F.png" the first pass gives 4 and the second 4 * 16 + 15 = 79. Two digits cannot
        // exceed 255, so the result fits the one-byte glyph code.
        code = code * 16 + digit;
    }
    return code;
}

// The palette the program shows a picture member with: the logo its own, every other the
// main palette.
std::string paletteShowing(const std::string& pictureName) {
    return sameName(pictureName, kLogoMember) ? kLogoPaletteMember : kMainPaletteName;
}

// A picture or glyph PNG's indices, moved to keep its colours in shownWith when that is given.
// One larger than fits is left as it is, for the size's own refusal.
Picture pictureFromPng(const fs::path& path, const Bytes* shownWith, std::uint32_t maxWidth,
                       std::uint32_t maxHeight) {
    Bytes pngPalette;
    Picture picture = readIndexedPng(path.string(), &pngPalette);
    // With no palette to match, the PNG's indices go through unchanged and its own colours are
    // ignored.
    if (shownWith == nullptr || picture.width > maxWidth || picture.height > maxHeight ||
        picture.pixels.size() > kMaxPicturePixels) {
        return picture;
    }
    return pictureInPalette(picture, pngPalette, *shownWith, path.string());
}

// Builds one font member from a folder of glyph PNGs. It is strict: one stray file or subfolder
// throws, so nothing is left out of the font unnoticed.
Bytes fontFromFolder(const fs::path& folder, const Bytes* shownWith) {
    std::vector<fs::path> files;
    std::error_code error;
    // When the folder cannot be opened, this constructor sets the error code and yields an empty
    // range, so the loop is skipped and the test after it reports the failure.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        files.push_back(entry.path());
    }
    if (error) {
        throw Error("cannot read the folder " + folder.string() + ": " + error.message());
    }
    // Directory order is unspecified. Sorting makes the result repeatable, and because '0' to '9'
    // come before 'A' to 'F', the glyphs end up in ascending code order.
    std::sort(files.begin(), files.end());
    std::vector<Glyph> glyphs;
    for (const fs::path& path : files) {
        int code = glyphCode(path.filename().string());
        if (code < 0 || !fs::is_regular_file(path)) {
            throw Error(path.string() +
                        ": a font folder holds only glyph PNGs named by their code in two "
                        "upper-case hex digits, such as 41.png");
        }
        Picture picture = pictureFromPng(path, shownWith, kMaxGlyphSide, kMaxGlyphSide);
        // pictureFromPng hands an oversized image back instead of throwing, so the size has to be
        // tested here, before the casts below. A width of 256 would otherwise become 0.
        if (picture.width > kMaxGlyphSide || picture.height > kMaxGlyphSide) {
            throw Error(path.string() + ": glyph of " + std::to_string(picture.width) + "x" +
                        std::to_string(picture.height) + " is larger than 255x255");
        }
        glyphs.push_back({static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(picture.width),
                          static_cast<std::uint8_t>(picture.height), std::move(picture.pixels)});
    }
    // File names can spell 256 different codes, 00 to FF, so a folder with every one of them has
    // one glyph too many.
    if (glyphs.size() > 255) {
        throw Error(folder.string() + ": a font holds at most 255 glyphs, not " +
                    std::to_string(glyphs.size()));
    }
    return encodeFont(glyphs);
}

// Raw members of the kinds the program loads are refused when the program could not load them.
void checkRawMember(const std::string& name, const Bytes& bytes, const fs::path& path) {
    // The decoders serve purely as tests here: their results are dropped and the original bytes
    // get packed. Their errors don't name the file, so the catch puts the path in front. The name
    // must already be upper-case for the endings to match.
    try {
        if (endsWith(name, ".PAL") && bytes.size() != kPaletteBytes) {
            throw Error("a palette must be 768 bytes, not " + std::to_string(bytes.size()));
        }
        if (endsWith(name, ".GFX")) {
            decodePicture(bytes);
        }
        if (endsWith(name, ".FNT")) {
            decodeFont(bytes);
        }
    } catch (const Error& error) {
        throw Error(path.string() + ": " + error.what());
    }
}

// Says where a member's bytes come from: a raw file is taken as it is, a picture is encoded from a
// NAME.GFX.png, and a font from a folder of glyph PNGs.
struct Source {
    fs::path path;
    enum class Kind { raw, picture, font } kind;
};

} // namespace

// The table goes to out and remarks about damaged or hidden entries go to notes, so a faulty entry
// is still listed and doesn't stop the listing.
void listLibrary(const std::string& libraryPath, std::ostream& out, std::ostream& notes) {
    Library library = readLibrary(libraryPath);
    out << std::left << std::setw(12) << "name" << std::right << std::setw(12) << "offset"
        << std::setw(12) << "size" << '\n';
    for (const Entry& entry : library.entries) {
        out << std::left << std::setw(12) << shownName(entry.name) << std::right << std::setw(12)
            << entry.offset << std::setw(12) << entry.size << '\n';
        // Negative values are tested before the unsigned casts. An offset of -1 with a size of 5
        // would otherwise wrap round to 4 and look like a valid range.
        if (entry.offset < 0 || entry.size < 0 ||
            static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.size) >
                library.file.size()) {
            notes << shownName(entry.name) << ": runs past the end of the file\n";
        }
        // Compares addresses, not names: an entry that a lookup of its own name doesn't return
        // can't be reached by that name.
        if (findEntry(library, entry.name) != &entry) {
            notes << shownName(entry.name) << ": hidden by an earlier member of the same name\n";
        }
    }
    if (library.directoryCut) {
        notes << shownName(libraryPath) << ": the directory runs past the end of the file\n";
    }
}

// Runs in two stages. Palette size, member names, file name clashes and the target folder are
// checked before any member is written; after that, a font or picture that fails to decode is
// noted and the work goes on.
void extractLibrary(const std::string& libraryPath, const std::string& folder,
                    const ExtractOptions& options, std::ostream& notes) {
    Library library = readLibrary(libraryPath);
    Bytes palette;
    // A palette given by the caller is used for all glyphs and pictures, the logo included.
    if (options.palettePath) {
        palette = readFile(*options.palettePath);
        if (palette.size() != kPaletteBytes) {
            throw Error(*options.palettePath + ": a palette must be 768 bytes, not " +
                        std::to_string(palette.size()));
        }
    } else if (const Entry* entry = findEntry(library, kMainPaletteName)) {
        palette = loadedPalette(library, *entry);
    } else {
        notes << "no " << kMainPaletteName << " in the library: pictures are shown in grey\n";
        palette = greyPalette();
    }
    // Member names become file names below the output folder, so every name, even that of a hidden
    // entry, must pass before anything is created.
    for (const Entry& entry : library.entries) {
        checkMemberName(entry.name);
    }
    // Two members must never land in one file, compared without regard to case as pack reads
    // the folder back.
    std::map<std::string, std::string> claimed;
    // Records a file name in folded form and throws if another member already holds it. A member
    // A.GFX claims both A.GFX and A.GFX.PNG, since it can produce two files.
    auto claim = [&](const std::string& file, const Entry& entry) {
        auto [at, inserted] = claimed.emplace(upperCase(file), entry.name);
        if (!inserted) {
            throw Error(shownName(libraryPath) + ": the members " + shownName(at->second) +
                        " and " + shownName(entry.name) + " would both be written as " +
                        shownName(file) + "; nothing extracted");
        }
    };
    for (const Entry& entry : library.entries) {
        // Hidden entries claim nothing because the writing loop skips them. Without this test, a
        // library with a repeated name could not be extracted at all.
        if (findEntry(library, entry.name) == &entry) {
            claim(entry.name, entry);
            if (endsWith(upperCase(entry.name), ".GFX")) {
                claim(entry.name + ".png", entry);
            }
        }
    }
    std::error_code error;
    fs::path out(folder);
    if (fs::exists(out, error) && !fs::is_empty(out, error)) {
        throw Error(folder + ": extract writes into a new or empty folder");
    }
    // A folder that already exists is no error here, so an empty one passes.
    fs::create_directories(out, error);
    if (error) {
        throw Error("cannot create the folder " + folder + ": " + error.message());
    }
    if (library.directoryCut) {
        notes << shownName(libraryPath) << ": the directory runs past the end of the file; "
              << library.entries.size() << " whole entries read\n";
    }
    for (const Entry& entry : library.entries) {
        if (findEntry(library, entry.name) != &entry) {
            notes << shownName(entry.name)
                  << ": skipped, hidden by an earlier member of the same name\n";
            continue;
        }
        Bytes bytes = memberBytes(library, entry);
        // A member that runs past the end of the file yields fewer bytes than its entry states.
        // What there is still gets processed, and the note gives both counts.
        if (static_cast<std::int64_t>(bytes.size()) < entry.size) {
            notes << shownName(entry.name) << ": cut short by the end of the file (" << bytes.size()
                  << " of " << entry.size << " bytes)\n";
        }
        // The folded name is used just to recognise the kind; files are written under the name as
        // the library spells it.
        std::string kind = upperCase(entry.name);
        if (options.glyphs && endsWith(kind, ".FNT")) {
            try {
                std::vector<Glyph> glyphs = decodeFont(library, entry);
                // A PNG cannot have a side of 0, so a single such glyph keeps the whole font as a
                // raw file.
                bool drawable = std::all_of(glyphs.begin(), glyphs.end(), [](const Glyph& g) {
                    return g.width > 0 && g.height > 0;
                });
                if (drawable) {
                    fs::path glyphFolder = out / entry.name;
                    fs::create_directory(glyphFolder, error);
                    if (error) {
                        throw Error("cannot create the folder " + glyphFolder.string());
                    }
                    for (const Glyph& glyph : glyphs) {
                        writeIndexedPng((glyphFolder / (hexCode(glyph.code) + ".png")).string(),
                                        {glyph.width, glyph.height, glyph.pixels}, palette);
                    }
                    // The folder takes the place of the raw file. Both would have the same path,
                    // so the raw write below must be skipped.
                    continue;
                }
                notes << shownName(entry.name)
                      << ": has a glyph of width or height 0, kept as raw bytes\n";
            } catch (const Error& problem) {
                notes << shownName(entry.name) << ": kept as raw bytes: " << problem.what() << '\n';
            }
        }
        // Pictures get their raw file as well as a PNG, so the member's bytes are on disk even
        // when no PNG can be made.
        writeFile(out / entry.name, bytes);
        if (endsWith(kind, ".GFX")) {
            try {
                Picture picture = decodePicture(library, entry);
                // Without a palette given, each picture is shown as the program shows it.
                const std::string shownWith = paletteShowing(kind);
                // Null means the palette chosen at the start is used. That covers a palette given
                // by the caller, pictures shown with the main palette, and a logo whose own
                // palette isn't in the library.
                const Entry* own = options.palettePath || sameName(shownWith, kMainPaletteName)
                                       ? nullptr
                                       : findEntry(library, shownWith);
                if (picture.width == 0 || picture.height == 0) {
                    notes << shownName(entry.name) << ": width or height 0, no PNG written\n";
                } else {
                    writeIndexedPng((out / (entry.name + ".png")).string(), picture,
                                    own != nullptr ? loadedPalette(library, *own) : palette);
                }
            } catch (const Error& problem) {
                notes << shownName(entry.name) << ": no PNG written: " << problem.what() << '\n';
            }
        }
    }
}

// Sorts the folder's entries into raw and decoded sources, encodes the decoded ones first, then
// adds the raw files they didn't replace. Member names are upper-cased throughout, whatever the
// case on disk.
std::vector<Member> membersFromFolder(const std::string& folder, std::ostream& notes) {
    std::vector<fs::path> paths;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        paths.push_back(entry.path());
    }
    if (error) {
        throw Error("cannot read the folder " + folder + ": " + error.message());
    }
    // Makes the order of notes, and which of two clashing files is named first, independent of the
    // file system.
    std::sort(paths.begin(), paths.end());
    // Decoded sources (a picture PNG, a glyph folder) win over a raw file of the same member
    // name, so that an extracted folder packs back to the same members.
    std::map<std::string, Source> raw;
    std::map<std::string, Source> decoded;
    for (const fs::path& path : paths) {
        std::string fileName = path.filename().string();
        std::string upper = upperCase(fileName);
        Source source{path, Source::Kind::raw};
        std::string name = upper;
        if (fs::is_directory(path)) {
            if (!endsWith(upper, ".FNT")) {
                notes << path.string() << ": skipped, only NAME.FNT folders are packed\n";
                continue;
            }
            source.kind = Source::Kind::font;
        } else if (fs::is_regular_file(path)) {
            if (endsWith(upper, ".GFX.PNG")) {
                source.kind = Source::Kind::picture;
                // Drops the four characters of ".PNG", so "pic.gfx.png" makes the member PIC.GFX.
                // Other PNG files stay raw under their full name.
                name = upper.substr(0, upper.size() - 4);
            }
        } else {
            notes << path.string() << ": skipped, not a regular file\n";
            continue;
        }
        try {
            checkMemberName(name);
        } catch (const Error& problem) {
            throw Error(path.string() + ": " + problem.what());
        }
        // With two maps, PIC.GFX and PIC.GFX.png can stand side by side, while two files of one
        // kind that differ only in case, such as a.pal and A.PAL, clash and are refused.
        auto& sources = source.kind == Source::Kind::raw ? raw : decoded;
        auto [at, inserted] = sources.emplace(name, source);
        if (!inserted) {
            throw Error(at->second.path.string() + " and " + path.string() +
                        " both make the member " + name);
        }
    }
    // The folder's palettes the pictures and glyphs are shown with, by member name; one that
    // is no palette is refused with the raw members below, and no picture is matched to it.
    std::map<std::string, Bytes> palettes;
    for (const auto& [name, source] : raw) {
        if (endsWith(name, ".PAL")) {
            if (Bytes bytes = readFile(source.path); bytes.size() == kPaletteBytes) {
                palettes.emplace(name, std::move(bytes));
            }
        }
    }
    // Returns a pointer into palettes, so that map must not change while pictures and fonts are
    // being encoded. Null, when the folder lacks the palette, leaves the PNG indices as they are.
    const auto shownWith = [&](const std::string& pictureName) -> const Bytes* {
        auto found = palettes.find(paletteShowing(pictureName));
        return found != palettes.end() ? &found->second : nullptr;
    };
    std::vector<Member> members;
    for (const auto& [name, source] : decoded) {
        if (source.kind == Source::Kind::picture) {
            Picture picture = pictureFromPng(source.path, shownWith(name), 0xFFFF, 0xFFFF);
            try {
                members.push_back({name, encodePicture(picture)});
            } catch (const Error& problem) {
                throw Error(source.path.string() + ": " + problem.what());
            }
        } else {
            members.push_back({name, fontFromFolder(source.path, shownWith(name))});
        }
        auto shadowed = raw.find(name);
        if (shadowed != raw.end()) {
            // Compares against the freshly encoded bytes, so a raw file that still agrees with its
            // PNG or glyph folder is dropped without a note.
            if (readFile(shadowed->second.path) != members.back().bytes) {
                notes << shadowed->second.path.string() << ": differs from "
                      << source.path.filename().string() << ", which is packed instead\n";
            }
            // Without this the loop below would add the same member a second time.
            raw.erase(shadowed);
        }
    }
    for (const auto& [name, source] : raw) {
        Bytes bytes = readFile(source.path);
        // Only raw files that will be packed are checked; one replaced by a decoded source has
        // already been removed.
        checkRawMember(name, bytes, source.path);
        members.push_back({name, std::move(bytes)});
    }
    // Decoded members were added before raw ones, so the two groups are merged into name order
    // here. Names are unique by now, so the order is fully determined.
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.name < b.name; });
    return members;
}

void packFolder(const std::string& folder, const std::string& libraryPath, std::ostream& notes) {
    std::vector<Member> members = membersFromFolder(folder, notes);
    if (members.empty()) {
        notes << shownName(folder) << ": holds no members; the library is empty\n";
    }
    std::string missing;
    for (int i = 0; i < kLibraryMemberCount; ++i) {
        const char* needed = libraryMember(i);
        bool present = std::any_of(members.begin(), members.end(), [&](const Member& member) {
            return libNamesEqual(member.name.c_str(), needed);
        });
        if (!present) {
            // The separator is added from the second name on, giving "A, B" with no comma at the
            // end.
            missing += (missing.empty() ? "" : ", ") + std::string(needed);
        }
    }
    // A partial library is still useful (a test disk, one picture to look at), so this warns.
    if (!missing.empty()) {
        notes << "warning: the program cannot start from this library; it lacks " << missing
              << '\n';
    }
    // Writing comes last, so when any source in the folder is refused, the exception leaves before
    // the library path is touched.
    writeLibrary(libraryPath, members);
}

} // namespace libwriter
