#pragma once
// A small disk in a temporary directory for whole-run tests: a library whose 34 members are
// marker pictures, palettes and a font with a glyph for every code the program draws, synthetic
// modules with distinct song lengths, and optionally VORTELIX.CFG.
#include <cstdint>
#include <string>
#include <vector>

#include "libwriter.h"

namespace fixture {

enum class SoundChoice {
    None,          // no VORTELIX.CFG: the setup dialog runs
    NoSound,       // device 4
    SoundBlaster16 // device 3 model 5 at 220h, IRQ 5, DMA 1, 44100 Hz, 16-bit stereo
};

struct DiskOptions {
    SoundChoice sound = SoundChoice::NoSound;
    std::string omitMember;   // a library member left out ("" for none)
    std::string omitModule;   // a module file left out
    std::string brokenModule; // a module file written as bytes that are not a MOD
};

// The members of the fixture library, in the order loadResources reads them.
std::vector<libwriter::Member> fixtureMembers();

// Marker geometry and colours the tests check the screen against.
constexpr std::uint16_t kButtonWidth = 8;
constexpr std::uint16_t kButtonHeight = 6;
constexpr std::uint8_t buttonUpColour(int row) {
    return static_cast<std::uint8_t>(100 + row);
}
constexpr std::uint8_t buttonDownColour(int row) {
    return static_cast<std::uint8_t>(120 + row);
}
constexpr std::uint8_t kTitleColour = 30;
constexpr std::uint16_t kTitleWidth = 20;
constexpr std::uint16_t kTitleHeight = 10;
constexpr std::uint16_t kDecorationSize = 6; // square; corner pixels are the key colour 16
constexpr std::uint8_t decorationColour(int index) {
    return static_cast<std::uint8_t>(64 + index);
}
constexpr std::uint16_t kFrameWidth = 632;
constexpr std::uint16_t kFrameHeight = 103;
constexpr std::uint8_t kFrameColour = 2;
constexpr std::uint8_t kStripColour = 3; // inside the frame, where the scroll text goes
// Readout digit d (codes 0x30 + d): 12 x 12, every pixel 90 + d, so a dump reads back as digits.
constexpr std::uint16_t kDigitWidth = 12;
constexpr std::uint16_t kGlyphHeight = 12;
constexpr std::uint8_t readoutDigitColour(int d) {
    return static_cast<std::uint8_t>(90 + d);
}
// Text glyphs: width 3 + code % 4 plus one key-coloured column; pixel colour by row (80 + row % 9).
std::uint16_t textGlyphWidth(std::uint8_t code);
// The codes the fixture font holds.
std::vector<std::uint8_t> fontCodes();

std::vector<std::uint8_t> mainPaletteBytes();
std::vector<std::uint8_t> logoPaletteBytes();
// The logo: 640 x 84; colour 0 in every fourth 8-column band, 5 + y % 3 elsewhere.
std::uint8_t logoPixel(int x, int y);

// The song length (orders) of each row's module: distinct per row.
constexpr int moduleSongLength(int row) {
    return 3 + row;
}
constexpr int kModuleChannels = 4;
// The module file names of the song table, row 0 first.
extern const char* const kModuleNames[13];

class FixtureDisk {
  public:
    explicit FixtureDisk(const DiskOptions& options = {});
    ~FixtureDisk();
    FixtureDisk(const FixtureDisk&) = delete;
    FixtureDisk& operator=(const FixtureDisk&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

  private:
    std::string dir_;
};

// Writes the 14 bytes of VORTELIX.CFG for a choice (not None) to path.
void writeConfig(const std::string& path, SoundChoice choice);

} // namespace fixture
