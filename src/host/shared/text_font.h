#pragma once
// The 8x16 glyphs of the window's text mode, in code page 437 order, taken from the console fonts
// a system already has (PSF files) by the Unicode character each code draws.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr std::size_t kTextFontBytes = 256 * kGlyphHeight; // one byte a row, bit 7 the left dot

// The text mode's font, made at build time (text_font_glyphs.cpp).
extern const std::array<std::uint8_t, kTextFontBytes> kTextFontGlyphs;

// A console font as a PSF file (version 1 or 2) holds it: glyphs of width x height dots, rows of
// (width + 7) / 8 bytes, and which glyph draws each Unicode character.
struct ConsoleFont {
    int width = 0;
    int height = 0;
    std::size_t bytesPerGlyph = 0;
    std::vector<std::uint8_t> glyphs;
    std::map<char32_t, std::size_t> glyphOf;
};

// Reads the bytes of a PSF file (already uncompressed). Nothing, with the reason in `error`, for
// bytes that are not a whole PSF font with a Unicode table.
std::optional<ConsoleFont> consoleFontParse(const std::uint8_t* bytes, std::size_t count,
                                            std::string& error);

// The Unicode character code page 437 code draws (the VGA's glyphs for 01h-1Fh and 7Fh; 00h a
// blank).
char32_t cp437Character(std::uint8_t code);

// The 256 glyphs of code page 437, each from the first font (8x16) that draws its character, or
// failing that a character of the same shape. False, with the characters no font draws listed in
// `missing`, when a code stays without a glyph.
bool textFontBuild(const std::vector<ConsoleFont>& fonts,
                   std::array<std::uint8_t, kTextFontBytes>& glyphs, std::string& missing);
