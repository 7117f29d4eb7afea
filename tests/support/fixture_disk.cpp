/*
 * Makes a temporary folder that looks like the program's disk: a library of pictures, palettes and
 * a font, a set of modules and, if asked for, a sound configuration. The contents are computed
 * from simple formulas, several of them in functions outside the local namespace, so a test can
 * work out the pixel or colour it expects. The constructor builds the library members, leaves out
 * or damages what the options name, and writes everything; the destructor removes the folder.
 */
#include "support/fixture_disk.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "pc/little_endian.h"
#include "support/mod_writer.h"

namespace fixture {

const char* const kModuleNames[13] = {
    "NEWS.MOD",    "FANFARE.MOD", "FUNK.MOD", "RUSH.MOD",   "SNOW.MOD",    "HALBERD.MOD", "HUL.MOD",
    "MISTAKE.MOD", "ZEDOZAV.MOD", "RUN.MOD",  "SOURCE.MOD", "STRANGE.MOD", "SOFT.MOD",
};

namespace {

using libwriter::Bytes;
using libwriter::Member;

Member picture(const std::string& name, std::uint16_t width, std::uint16_t height,
               const Bytes& pixels) {
    return {name, libwriter::encodePicture(width, height, pixels)};
}

Member solidPicture(const std::string& name, std::uint16_t width, std::uint16_t height,
                    std::uint8_t colour) {
    return picture(name, width, height, Bytes(std::size_t{width} * height, colour));
}

Member decoration(const std::string& name, int index) {
    Bytes pixels(kDecorationSize * kDecorationSize, decorationColour(index));
    // The corners are the key colour, so a keyed draw leaves the backdrop there.
    for (int corner : {0, kDecorationSize - 1, kDecorationSize * (kDecorationSize - 1),
                       kDecorationSize * kDecorationSize - 1}) {
        pixels[corner] = 16;
    }
    return picture(name, kDecorationSize, kDecorationSize, pixels);
}

Member framePicture() {
    Bytes pixels(std::size_t{kFrameWidth} * kFrameHeight, kFrameColour);
    // The strip (screen rows 395-417 from x 26) and the readout band (rows 430-450) inside it.
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            // The picture's top row is screen row 375, so the strip covers picture rows 20 to 42
            // and the readout band 55 to 75. x stays in picture columns, 22 to 627 for both.
            int screenY = 375 + y;
            if (screenY >= 395 && screenY <= 417 && x >= 22 && x < 628) {
                pixels[y * kFrameWidth + x] = kStripColour;
            } else if (screenY >= 430 && screenY <= 450 && x >= 22 && x < 628) {
                pixels[y * kFrameWidth + x] = 0;
            }
        }
    }
    return picture("FRAME.GFX", kFrameWidth, kFrameHeight, pixels);
}

Member logoPicture() {
    Bytes pixels(640 * 84);
    for (int y = 0; y < 84; ++y) {
        for (int x = 0; x < 640; ++x) {
            pixels[y * 640 + x] = logoPixel(x, y);
        }
    }
    return picture("KALDORA.GFX", 640, 84, pixels);
}

// Each digit is a solid block in its own colour, so one pixel tells which digit was drawn. The
// other glyphs are coloured by row, which shows a vertical shift.
Member fontMember() {
    std::vector<libwriter::Glyph> glyphs;
    for (std::uint8_t code : fontCodes()) {
        libwriter::Glyph glyph;
        glyph.code = code;
        glyph.height = kGlyphHeight;
        if (code >= '0' && code <= '9') {
            glyph.width = kDigitWidth;
            glyph.pixels.assign(kDigitWidth * kGlyphHeight, readoutDigitColour(code - '0'));
        } else {
            glyph.width = static_cast<std::uint8_t>(textGlyphWidth(code));
            glyph.pixels.assign(std::size_t{glyph.width} * kGlyphHeight, 0);
            for (int y = 0; y < kGlyphHeight; ++y) {
                // The last column stays 0 to leave a gap between letters: 'A' (65) is 5 wide and
                // has 4 drawn columns. The colours run from 80 to 88 and repeat after nine rows.
                for (int x = 0; x + 1 < glyph.width; ++x) {
                    glyph.pixels[y * glyph.width + x] = static_cast<std::uint8_t>(80 + y % 9);
                }
            }
        }
        glyphs.push_back(std::move(glyph));
    }
    return {"FONT.FNT", libwriter::encodeFont(glyphs)};
}

Member palette(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return {name, Bytes(bytes.begin(), bytes.end())};
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check covers both opening
    // and writing.
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes synthModuleBytes(int row) {
    ModLayout layout;
    layout.channels = kModuleChannels;
    // The default layout already holds one order, which would make the song one entry too long.
    layout.orders.clear();
    for (int i = 0; i < moduleSongLength(row); ++i) {
        // Orders alternate 0, 1, 0, 1, so a song of any length needs no more than two patterns.
        layout.orders.push_back(static_cast<std::uint8_t>(i % 2));
    }
    return buildMod(layout);
}

// Appends one 16-bit word, low byte first: 44100 (0xAC44) becomes 44 AC, and -1 wraps to FF FF.
// The resize comes first because it may move the buffer that data() points into.
void putWord(Bytes& bytes, int value) {
    bytes.resize(bytes.size() + 2);
    writeLe16(bytes.data() + bytes.size() - 2, static_cast<std::uint16_t>(value));
}

} // namespace

// Widths vary from 4 to 7 with the code, so text laid out with a fixed width ends up in the wrong
// place: a space (32) is 4 wide and 'A' (65) is 5.
std::uint16_t textGlyphWidth(std::uint8_t code) {
    return static_cast<std::uint16_t>(4 + code % 4);
}

// 95 printable ASCII codes followed by 10 codes from 0xC8 to 0xD1, 105 glyphs in ascending order.
std::vector<std::uint8_t> fontCodes() {
    std::vector<std::uint8_t> codes;
    for (int code = 0x20; code <= 0x7E; ++code) {
        codes.push_back(static_cast<std::uint8_t>(code));
    }
    for (int code = 0xC8; code <= 0xD1; ++code) {
        codes.push_back(static_cast<std::uint8_t>(code));
    }
    return codes;
}

// The components use the full 0 to 255 range, and no two entries are alike because red is the
// index itself. Entry 40 is 40, 215, 24, the blue being 280 cut to eight bits.
std::vector<std::uint8_t> mainPaletteBytes() {
    std::vector<std::uint8_t> rgb(768);
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3] = static_cast<std::uint8_t>(i);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>((i * 7) & 0xFF);
    }
    return rgb;
}

// Red runs the opposite way to the main palette, so using the wrong one shows at once: entry 0 is
// 255, 0, 0 here and 0, 255, 0 there.
std::vector<std::uint8_t> logoPaletteBytes() {
    std::vector<std::uint8_t> rgb(768);
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3] = static_cast<std::uint8_t>(255 - i);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>((i * 3) & 0xFF);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(i / 2);
    }
    return rgb;
}

// Vertical bars 8 pixels wide, the first of every four being colour 0. The rest cycle through 5, 6
// and 7 by row: x 40, y 4 is in bar 5, so it gets 5 + 1 = 6.
std::uint8_t logoPixel(int x, int y) {
    return (x / 8) % 4 == 0 ? 0 : static_cast<std::uint8_t>(5 + y % 3);
}

std::vector<Member> fixtureMembers() {
    std::vector<Member> members;
    members.push_back(palette("MDISK.PAL", mainPaletteBytes()));
    for (int row = 1; row <= 12; ++row) {
        char up[16];
        char down[16];
        std::snprintf(up, sizeof up, "F%dUP.GFX", row);
        std::snprintf(down, sizeof down, "F%dDN.GFX", row);
        members.push_back(solidPicture(up, kButtonWidth, kButtonHeight, buttonUpColour(row)));
        members.push_back(solidPicture(down, kButtonWidth, kButtonHeight, buttonDownColour(row)));
    }
    members.push_back(fontMember());
    members.push_back(decoration("CBW.GFX", 0));
    members.push_back(decoration("CCBW.GFX", 1));
    members.push_back(decoration("CLW.GFX", 2));
    members.push_back(decoration("CCLW.GFX", 3));
    members.push_back(palette("KALDORA.PAL", logoPaletteBytes()));
    members.push_back(logoPicture());
    members.push_back(solidPicture("VORTELIX.GFX", kTitleWidth, kTitleHeight, kTitleColour));
    members.push_back(framePicture());
    return members;
}

// The configuration is seven 16-bit words, 14 bytes. SoundChoice::None has no file form and
// throws, so callers must test for it first.
void writeConfig(const std::string& path, SoundChoice choice) {
    Bytes bytes;
    if (choice == SoundChoice::NoSound) {
        for (int value : {4, 1, -1, -1, -1, 44100, 0}) {
            putWord(bytes, value);
        }
    } else if (choice == SoundChoice::SoundBlaster16) {
        for (int value : {3, 5, 0x220, 5, 1, 44100, 0}) {
            putWord(bytes, value);
        }
    } else {
        throw std::invalid_argument("no config for SoundChoice::None");
    }
    writeFile(path, bytes);
}

FixtureDisk::FixtureDisk(const DiskOptions& options) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vortelix-disk-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, and pattern holds
    // the real folder name only after this call.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    dir_ = pattern;

    std::vector<Member> members;
    for (Member& member : fixtureMembers()) {
        if (member.name != options.omitMember) {
            members.push_back(std::move(member));
        }
    }
    libwriter::writeLibrary(path("VORTELIX.GFX"), members);

    for (int row = 0; row < 13; ++row) {
        std::string name = kModuleNames[row];
        // Omission is tested first, so a module named in both options is left out and not written
        // damaged.
        if (name == options.omitModule) {
            continue;
        }
        if (name == options.brokenModule) {
            writeFile(path(name), damagedMod(ModDamage::BadSignature));
            continue;
        }
        writeFile(path(name), synthModuleBytes(row));
    }
    if (options.sound != SoundChoice::None) {
        writeConfig(path("VORTELIX.CFG"), options.sound);
    }
}

FixtureDisk::~FixtureDisk() {
    // The overload with an error code reports a failed removal instead of throwing, which in a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

} // namespace fixture
