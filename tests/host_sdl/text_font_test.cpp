// The text mode's font: PSF console fonts read by their Unicode tables, damaged ones refused, and
// the code page 437 glyphs taken from the first font that draws each character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shared/text_font.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void putLe32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A PSF2 font of 8x16 glyphs; glyph g is filled with the byte marker + g and draws the
// characters of characters[g].
Bytes psf2(const std::vector<std::u32string>& characters, std::uint8_t marker) {
    Bytes bytes = {0x72, 0xB5, 0x4A, 0x86};
    putLe32(bytes, 0);  // version
    putLe32(bytes, 32); // header size
    putLe32(bytes, 1);  // has a Unicode table
    putLe32(bytes, static_cast<std::uint32_t>(characters.size()));
    putLe32(bytes, 16); // bytes a glyph
    putLe32(bytes, 16); // height
    putLe32(bytes, 8);  // width
    for (std::size_t g = 0; g < characters.size(); ++g) {
        bytes.insert(bytes.end(), 16, static_cast<std::uint8_t>(marker + g));
    }
    for (const std::u32string& drawn : characters) {
        for (char32_t c : drawn) {
            for (char byte : utf8(c)) {
                bytes.push_back(static_cast<std::uint8_t>(byte));
            }
        }
        bytes.push_back(0xFF);
    }
    return bytes;
}

// A PSF1 font of 256 glyphs, 16 rows; glyph g filled with g; glyph 'A' draws 'A' and, after a
// sequence start, a combining sequence that names no single character.
Bytes psf1() {
    Bytes bytes = {0x36, 0x04, 0x02, 16};
    for (int g = 0; g < 256; ++g) {
        bytes.insert(bytes.end(), 16, static_cast<std::uint8_t>(g));
    }
    for (int g = 0; g < 256; ++g) {
        if (g == 'A') {
            for (std::uint16_t value :
                 {static_cast<std::uint16_t>('A'), static_cast<std::uint16_t>(0xFFFE),
                  static_cast<std::uint16_t>(0x00C5), static_cast<std::uint16_t>(0x030A)}) {
                bytes.push_back(static_cast<std::uint8_t>(value));
                bytes.push_back(static_cast<std::uint8_t>(value >> 8));
            }
        } else if (g == 0xC4) {
            bytes.push_back(0x00);
            bytes.push_back(0x25); // U+2500, the box line
        }
        bytes.push_back(0xFF);
        bytes.push_back(0xFF);
    }
    return bytes;
}

std::optional<ConsoleFont> parse(const Bytes& bytes, std::string& error) {
    return consoleFontParse(bytes.data(), bytes.size(), error);
}

TEST(ConsoleFont, ReadsBothVersionsByTheirUnicodeTables) {
    std::string error;
    const std::optional<ConsoleFont> one = parse(psf1(), error);
    ASSERT_TRUE(one.has_value()) << error;
    EXPECT_EQ(one->width, 8);
    EXPECT_EQ(one->height, 16);
    EXPECT_EQ(one->glyphOf.at(U'A'), std::size_t('A'));
    EXPECT_EQ(one->glyphOf.at(U'\u2500'), 0xC4u);
    EXPECT_EQ(one->glyphOf.count(U'\u00C5'), 0u) << "a sequence's first character counted";
    EXPECT_EQ(one->glyphs[std::size_t('A') * 16 + 15], 'A');

    const std::optional<ConsoleFont> two =
        parse(psf2({U"a", U"\u263A\u263B", U"\u2588"}, 0x10), error);
    ASSERT_TRUE(two.has_value()) << error;
    EXPECT_EQ(two->glyphOf.at(U'a'), 0u);
    EXPECT_EQ(two->glyphOf.at(U'\u263B'), 1u);
    EXPECT_EQ(two->glyphOf.at(U'\u2588'), 2u);
    EXPECT_EQ(two->glyphs[2 * 16], 0x12);
}

struct DamagedFont {
    const char* name;
    Bytes bytes;
    const char* error;
};

Bytes cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes withLe32(Bytes bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

TEST(ConsoleFont, RefusesDamagedFontsWithTheReason) {
    const Bytes good1 = psf1();
    const Bytes good2 = psf2({U"a", U"b"}, 0);
    const std::size_t tableAt2 = 32 + 2 * 16;
    const DamagedFont cases[] = {
        {"nothing", {}, "not a PSF font"},
        {"another format", {'B', 'M', 0, 0, 0, 0}, "not a PSF font"},
        {"PSF1 without its glyphs", cut(good1, 4 + 100), "the glyphs are cut short"},
        {"PSF1 without a table", withByte(good1, 2, 0x00), "no Unicode table"},
        {"PSF1 of no height", withByte(cut(good1, 4), 3, 0), "glyphs of no height"},
        {"PSF1 table cut short", cut(good1, good1.size() - 3), "the Unicode table is cut short"},
        {"PSF2 header cut short", cut(good2, 20), "the header is cut short"},
        {"PSF2 of four billion glyphs", withLe32(good2, 16, 0xFFFFFFFF),
         "an impossible glyph shape or count"},
        {"PSF2 glyph size not its shape", withLe32(good2, 20, 15),
         "an impossible glyph shape or count"},
        {"PSF2 header longer than the file", withLe32(good2, 8, 0x7FFFFFF0),
         "the glyphs are cut short"},
        {"PSF2 without a table", withLe32(good2, 12, 0), "no Unicode table"},
        {"PSF2 table cut short", cut(good2, good2.size() - 1), "the Unicode table is cut short"},
        {"PSF2 broken UTF-8", withByte(good2, tableAt2, 0xC3),
         "the Unicode table holds a broken UTF-8 sequence"},
    };
    for (const DamagedFont& font : cases) {
        SCOPED_TRACE(font.name);
        std::string error;
        EXPECT_FALSE(parse(font.bytes, error).has_value());
        EXPECT_EQ(error, font.error);
    }
}

// Every code page 437 character but those left out, each on its own glyph (marker + code).
ConsoleFont fontDrawing(std::uint8_t marker, const std::u32string& leftOut) {
    std::vector<std::u32string> characters;
    for (int code = 0; code < 256; ++code) {
        const char32_t c = cp437Character(static_cast<std::uint8_t>(code));
        characters.push_back(leftOut.find(c) == std::u32string::npos ? std::u32string(1, c) : U"");
    }
    std::string error;
    return *parse(psf2(characters, marker), error);
}

TEST(TextFont, TakesEachGlyphFromTheFirstFontThatDrawsIt) {
    // The first font lacks the smiley and the pointer; the second has the smiley, and the
    // pointer only as the triangle of the same shape.
    const ConsoleFont first = fontDrawing(0, U"\u263A\u25BA");
    std::string error;
    const ConsoleFont second =
        *parse(psf2({U"\u263A", U"\u25B6", U"A"}, 0xA0), error); // glyphs 0xA0, 0xA1, 0xA2
    std::array<std::uint8_t, kTextFontBytes> glyphs{};
    std::string missing;
    ASSERT_TRUE(textFontBuild({first, second}, glyphs, missing)) << missing;
    EXPECT_EQ(glyphs['A' * 16], std::uint8_t('A')) << "the first font gives A";
    EXPECT_EQ(glyphs[0x01 * 16], 0xA0) << "the smiley from the second font";
    EXPECT_EQ(glyphs[0x10 * 16], 0xA1) << "the pointer as the second font's triangle";
    EXPECT_EQ(glyphs[0xDB * 16 + 15], 0xDB);
}

TEST(TextFont, NamesTheCharactersNoFontDraws) {
    std::array<std::uint8_t, kTextFontBytes> glyphs{};
    std::string missing;
    EXPECT_FALSE(textFontBuild({fontDrawing(0, U"\u2593\u00E9")}, glyphs, missing));
    EXPECT_EQ(missing, "\xC3\xA9\xE2\x96\x93"); // in code order: é (82h), then ▓ (B2h)
    // A font of another size gives nothing.
    std::string error;
    ConsoleFont wide = fontDrawing(0, U"");
    wide.width = 9;
    EXPECT_FALSE(textFontBuild({wide}, glyphs, missing));
}

// The font the build made: blank, full and half cells and the box line where code page 437 has
// them.
TEST(TextFont, TheBuiltFontHasTheVgaShapes) {
    for (std::size_t line = 0; line < kGlyphHeight; ++line) {
        EXPECT_EQ(kTextFontGlyphs[0x20 * kGlyphHeight + line], 0x00) << "space, line " << line;
        EXPECT_EQ(kTextFontGlyphs[0xDB * kGlyphHeight + line], 0xFF) << "full block, line " << line;
        EXPECT_EQ(kTextFontGlyphs[0xB3 * kGlyphHeight + line], 0x18) << "box line, line " << line;
    }
    EXPECT_EQ(kTextFontGlyphs[0xDF * kGlyphHeight], 0xFF) << "upper half block, top line";
    EXPECT_EQ(kTextFontGlyphs[0xDF * kGlyphHeight + 15], 0x00) << "upper half block, bottom line";
    EXPECT_EQ(kTextFontGlyphs[0xDC * kGlyphHeight], 0x00) << "lower half block, top line";
    EXPECT_EQ(kTextFontGlyphs[0xDC * kGlyphHeight + 15], 0xFF) << "lower half block, bottom line";
}

} // namespace
